#pragma once

#include <QWidget>

struct TMessageItem;

// What the main window needs of a one-to-one talk window: the contact it talks
// to, and the three things the main window hands it.
class TTalkWindow : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

    virtual QString ToUserID() const = 0;
    virtual void AddMessage(const TMessageItem& MessageItem) = 0;
    // A picture of the conversation has reached the server.
    virtual void LoadCustomImage(const QString& MD5FileName) = 0;
    // The contact went online or offline.
    virtual void RefreshHeadPicture() = 0;
};
