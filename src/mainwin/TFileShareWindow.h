#pragma once

#include <QWidget>

// What the main window needs of a shared-file window: whose files it shows.
class TFileShareWindow : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual QString ToUserID() const = 0;
};
