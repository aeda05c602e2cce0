#pragma once

#include <QDialog>
#include <QTimer>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TCredentialStore;
class TPathInfo;
class TVrxAppClient;

// The login window: one attempt after another through the application client
// until the server accepts the account and its friend list has arrived.
// Closing it in any other way ends the process (the caller sees IsLogin false).
class TfrmLogin : public QDialog
{
    Q_OBJECT

public:
    static constexpr int FirstTimeOut = 10;    // s, until the server accepts the account
    static constexpr int AcceptedTimeOut = 60; // s, until the friend list arrives
    static constexpr int MaxTryTimes = 4;

    TfrmLogin(TVrxAppClient& Client, TCredentialStore& Store, const TPathInfo& Paths,
              const QString& OfficialSite, QWidget* Parent = nullptr);

    bool IsLogin() const { return FIsLogin; }
    // The friend list has arrived: the window closes with the login done.
    void SetIsLogin();
    int TryTimes() const { return FTryTimes; }
    void SetTryTimes(int Value);
    int TimeSeconds() const { return FTimeSeconds; }
    bool IsWaiting() const { return TmrTimeOut.isActive(); }
    // "记住" was asked for but no credential store runs: the password was not kept.
    bool KeyringMissing() const { return FKeyringMissing; }

    // The server's answer to the login request.
    void LoginAnswer(int errorid);
    void UpdateStateInfo(const QString& StateInfo);
    // One second of waiting; run by TmrTimeOut.
    void TimeOutTick();

    QLineEdit* edUserName = nullptr;
    QLineEdit* edPassword = nullptr;
    QCheckBox* ckUser = nullptr;
    QPushButton* BtnLogin = nullptr;
    QPushButton* BtnCancel = nullptr;
    QLabel* lblReg = nullptr;
    QLabel* RzLabel1 = nullptr;
    QLabel* LbState = nullptr;
    QTimer TmrTimeOut;

signals:
    void RegisterRequested();

private:
    void BuildControls();
    void LoadConfig();
    void SaveConfig();
    void EnableControl(bool ABool);
    void ResetTimeOutTime(int ATimeSeconds);
    void BtnLoginClick();
    void StartUpdater();
    void ShowError(const QString& Text);

    TVrxAppClient& FClient;
    TCredentialStore& FStore;
    const TPathInfo& FPaths;
    QString FOfficialSite;
    int FTryTimes = 0;
    bool FIsLogin = false;
    int FTimeSeconds = FirstTimeOut;
    int FTicks = 0;
    bool FKeyringMissing = false;
};
