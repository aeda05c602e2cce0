#pragma once

#include <QDialog>

// "关于": what the program is and its version.
class TfrmAbout : public QDialog
{
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* Parent = nullptr);
};
