/*
 * Runs the login dialog. BtnLoginClick checks the fields, stores the account in the client's
 * MeInfo, starts the login and disables the inputs, which starts TmrTimeOut. Each tick of that
 * timer counts one second until FTimeSeconds is reached. The client's answer comes back through
 * LoginAnswer: success saves the config and switches to the longer wait until SetIsLogin accepts
 * the dialog. A failure re-enables the inputs and shows why, and the MaxTryTimes-th failure
 * rejects the dialog.
 */
#include "TfrmLogin.h"

#include "InstalledPrograms.h"
#include "TKVOption.h"
#include "TLocalOptions.h"
#include "TLoginContext.h"
#include "TPathInfo.h"
#include "TRememberedPassword.h"
#include "TVrxAppClient.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Prompt = QStringLiteral("提示");

QPixmap Banner()
{
    QPixmap pixmap(380, 90);
    QPainter painter(&pixmap);
    QLinearGradient gradient(0, 0, 380, 90);
    gradient.setColorAt(0, QColor(0x0b, 0x3d, 0x7a));
    gradient.setColorAt(1, QColor(0x2f, 0x8f, 0xd8));
    painter.fillRect(pixmap.rect(), gradient);
    painter.setPen(QColor(255, 255, 255, 40));
    // Starting 90 pixels left of the picture lets the first stripe reach its top-left corner; each
    // stripe runs up to the right, 18 pixels apart.
    for (int x = -90; x < 380; x += 18)
        painter.drawLine(x, 90, x + 90, 0);
    return pixmap;
}

} // namespace

TfrmLogin::TfrmLogin(TVrxAppClient& Client, TCredentialStore& Store, const TPathInfo& Paths,
                     const QString& OfficialSite, QWidget* Parent)
    : QDialog(Parent), FClient(Client), FStore(Store), FPaths(Paths), FOfficialSite(OfficialSite)
{
    // Closing the dialog, whether by accept or reject, deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowTitle(QStringLiteral("KestrovanTrade 登录"));
    // The controls must exist before LoadConfig writes the remembered account and password into
    // them.
    BuildControls();
    TmrTimeOut.setInterval(1000);
    connect(&TmrTimeOut, &QTimer::timeout, this, &TfrmLogin::TimeOutTick);
    LoadConfig();
}

void TfrmLogin::BuildControls()
{
    auto* banner = new QLabel(this);
    banner->setPixmap(Banner());
    banner->setAlignment(Qt::AlignCenter);
    auto* heading = new QLabel(QStringLiteral("青禾远帆 砺锋一号"), banner);
    heading->setStyleSheet(QStringLiteral("color: white; font-size: 20px; font-weight: bold;"));
    auto* bannerLayout = new QVBoxLayout(banner);
    bannerLayout->addWidget(heading, 0, Qt::AlignCenter);

    edUserName = new QLineEdit(this);
    edPassword = new QLineEdit(this);
    edPassword->setEchoMode(QLineEdit::Password);
    ckUser = new QCheckBox(QStringLiteral("记住"), this);
    ckUser->setChecked(true);
    BtnLogin = new QPushButton(QStringLiteral("登 录"), this);
    BtnLogin->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("取 消"), this);
    lblReg = new QLabel(QStringLiteral("<a href=\"reg\">注册新账号</a>"), this);
    RzLabel1 = new QLabel(QStringLiteral("<a href=\"update\">检测升级</a>"), this);
    LbState = new QLabel(this);
    LbState->setMinimumHeight(20);

    auto* fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("账    号："), this), 0, 0);
    fields->addWidget(edUserName, 0, 1);
    fields->addWidget(lblReg, 0, 2);
    fields->addWidget(new QLabel(QStringLiteral("密    码："), this), 1, 0);
    fields->addWidget(edPassword, 1, 1);
    fields->addWidget(ckUser, 1, 2);
    fields->setContentsMargins(30, 12, 30, 0);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(RzLabel1);
    buttons->addStretch();
    buttons->addWidget(BtnLogin);
    buttons->addWidget(BtnCancel);
    buttons->setContentsMargins(30, 0, 30, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->addWidget(banner);
    layout->addLayout(fields);
    layout->addWidget(LbState, 0, Qt::AlignHCenter);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtnLogin, &QPushButton::clicked, this, &TfrmLogin::BtnLoginClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(edPassword, &QLineEdit::returnPressed, BtnLogin, &QPushButton::click);
    connect(lblReg, &QLabel::linkActivated, this, &TfrmLogin::RegisterRequested);
    connect(RzLabel1, &QLabel::linkActivated, this, &TfrmLogin::StartUpdater);
}

void TfrmLogin::LoadConfig()
{
    FTryTimes = 0;
    FTimeSeconds = FirstTimeOut;
    TLoginContext& context = LoginContext();
    // Fills the shared login context's server host from the options before any login can start.
    context.ServerHost = TKVOption(FPaths).WebHost();
    const TLocalOptions local(FPaths);
    const TRememberedPassword::TLogin remembered = TRememberedPassword(FStore, FPaths).Load();
    edUserName->setText(remembered.Account);
    edPassword->setText(remembered.Password);
    context.PartnerPrefix = local.PartnerPrefix();
    // Registration is offered only when no partner is configured.
    lblReg->setVisible(local.Partner().isEmpty());
}

void TfrmLogin::SaveConfig()
{
    TLocalOptions local(FPaths);
    const QString account = edUserName->text().trimmed();
    // Counts each accepted login in the local options.
    local.SetTimes(local.Times() + 1);
    // Only the NoStore status sets the flag; any other status clears it for this login.
    FKeyringMissing = TRememberedPassword(FStore, FPaths)
                          .Save(account, edPassword->text().trimmed(), ckUser->isChecked()) ==
                      TRememberedPassword::TSaveStatus::NoStore;
}

void TfrmLogin::EnableControl(bool ABool)
{
    edUserName->setEnabled(ABool);
    edPassword->setEnabled(ABool);
    ckUser->setEnabled(ABool);
    BtnLogin->setEnabled(ABool);
    // Each enable or disable restarts the count, so a wait begins at the moment the inputs are
    // locked.
    FTicks = 0;
    if (ABool)
        TmrTimeOut.stop();
    else
        TmrTimeOut.start();
}

void TfrmLogin::UpdateStateInfo(const QString& StateInfo)
{
    LbState->setText(StateInfo);
}

void TfrmLogin::ResetTimeOutTime(int ATimeSeconds)
{
    FTicks = 0;
    FTimeSeconds = ATimeSeconds;
}

void TfrmLogin::ShowError(const QString& Text)
{
    QMessageBox::critical(this, Prompt, Text);
}

void TfrmLogin::BtnLoginClick()
{
    // Both fields are checked trimmed and stored trimmed, so spaces typed around the account or
    // password do not go into MeInfo.
    if (edUserName->text().trimmed().isEmpty()) {
        QMessageBox::information(this, Prompt, QStringLiteral("帐号不能为空！"));
        edUserName->setFocus();
        return;
    }
    if (edPassword->text().trimmed().isEmpty()) {
        QMessageBox::information(this, Prompt, QStringLiteral("密码不能为空！"));
        edPassword->setFocus();
        return;
    }
    FClient.MeInfo.UserId = edUserName->text().trimmed();
    FClient.MeInfo.UserPwd = edPassword->text().trimmed();
    // Reset before the timer starts, so this attempt gets the full FirstTimeOut.
    ResetTimeOutTime(FirstTimeOut);
    FClient.Login();
    EnableControl(false);
    UpdateStateInfo(QStringLiteral("正在连接服务器......"));
}

void TfrmLogin::TimeOutTick()
{
    // Example: with FirstTimeOut 10, the tenth tick after the inputs were locked times out. After
    // the account has been accepted, it is the sixtieth tick.
    if (++FTicks < FTimeSeconds)
        return;
    // The timeout flag is set before DisConnect, so it is already set while the disconnect runs.
    FClient.SetIsTimeOut(true);
    FClient.DisConnect();
    EnableControl(true);
    ResetTimeOutTime(FirstTimeOut);
    ShowError(QStringLiteral("登录超时，请重试！"));
}

void TfrmLogin::LoginAnswer(int errorid)
{
    if (errorid == 0) {
        SaveConfig();
        // The inputs stay locked and the timer keeps running; only the limit grows and the count
        // restarts while the dialog waits for SetIsLogin.
        ResetTimeOutTime(AcceptedTimeOut);
        UpdateStateInfo(QStringLiteral("验证成功，正在下载网络数据......"));
        return;
    }
    // Every non-zero errorid, known or not, unlocks the inputs, drops the connection and counts as
    // a try.
    EnableControl(true);
    UpdateStateInfo(QStringLiteral("验证失败，请重新输入帐号或密码！"));
    FClient.DisConnect();
    switch (errorid) {
    case 1:
        ShowError(QStringLiteral("该帐号已经登录！"));
        break;
    case 2:
        ShowError(QStringLiteral("登录失败！服务器错误！"));
        break;
    case 3:
        ShowError(QStringLiteral("无法连接到服务器，请检查网络连接！"));
        break;
    case 4:
        ShowError(QStringLiteral("客户端版本太低，请尽快升级，如升级后仍无法使用，请访问青禾远帆官方网址 ") +
                  FOfficialSite + QStringLiteral(" 下载最新版本软件后重新覆盖安装即可！"));
        // A client too old for the server also starts the updater with the forced-update argument.
        StartUpdater();
        break;
    case 5:
        ShowError(QStringLiteral("用户名或密码错误！"));
        break;
    case 6:
        ShowError(QStringLiteral("该账号已被限制登录，请联系您的财富顾问！"));
        break;
    default:
        break;
    }
    SetTryTimes(FTryTimes + 1);
}

void TfrmLogin::SetTryTimes(int Value)
{
    FTryTimes = Value;
    // With MaxTryTimes at 4, the fourth failed answer rejects the dialog after the message.
    if (FTryTimes >= MaxTryTimes) {
        ShowError(QStringLiteral("你密码错误的次数超过了三次，系统将自动退出！"));
        reject();
    }
}

void TfrmLogin::SetIsLogin()
{
    FIsLogin = true;
    // Stops the wait before accept, so no timeout can fire on a dialog that has already been
    // accepted.
    TmrTimeOut.stop();
    accept();
}

void TfrmLogin::StartUpdater()
{
    InstalledPrograms::StartInstalled(FPaths, QStringLiteral("Update.exe"), {QStringLiteral("Forceupdate")});
}
