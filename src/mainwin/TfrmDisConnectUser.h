#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class TVrxAppClient;

// "强制用户下线": asks staff for the reason before the server logs a user out.
class TfrmDisConnectUser : public QDialog
{
    Q_OBJECT

public:
    static constexpr int MaxReasonLength = 100;

    explicit TfrmDisConnectUser(TVrxAppClient& Client, QWidget* Parent = nullptr);

    QString UserID() const { return FUserID; }
    void SetUserID(const QString& Value) { FUserID = Value; }
    QString ShowName() const { return FShowName; }
    // Puts the name into the hint.
    void SetShowName(const QString& Value);

private:
    void LimitReason();
    void Confirm();

    TVrxAppClient& FClient;
    QString FUserID;
    QString FShowName;
    QLabel* LbHint;
    QPlainTextEdit* MmoReason;
};
