/*
 * Sets up a client in a temporary program folder. It copies the archive template into Data, points
 * KVOption.ini and Service.ini at the given server, and then builds settings, data module and main
 * window, each from the one before. Login fills and submits the login form, waits for
 * LoginFinished, which the constructor records in two flags, and finishes startup only on success.
 */
#include "TMainWindowFixture.h"

#include "TIniFile.h"
#include "TServerProcess.h"
#include "TfrmLogin.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

TMainWindowFixture::TMainWindowFixture(const TServerProcess& Server)
{
    FPaths = std::make_unique<TPathInfo>(FDir.path());
    // Data must exist first, because QFile::copy does not create missing folders.
    QDir(FDir.path()).mkpath(QStringLiteral("Data"));
    QFile::copy(QStringLiteral(KV_ARCHIVE_TEMPLATE), FPaths->RecordDataFile());
    // Both ini files are written before the settings and main window are constructed.
    SetServerPort(Server.Port());
    TIniFile(FPaths->ServiceConfigFile())
        .WriteString(QStringLiteral("Service"), QStringLiteral("CrmDatabase"), Server.DatabaseUrl());
    FSettings = std::make_unique<TServiceSettings>(FStore, *FPaths);
    FDm = std::make_unique<TdmMain>(*FSettings);
    FMain = std::make_unique<TfrmMain>(*FDm, FStore, *FPaths);
    // The lambda writes into the fixture, so it relies on FMain, the sender, being destroyed
    // before the fixture's flags.
    QObject::connect(FMain.get(), &TfrmMain::LoginFinished, [this](bool loggedIn) {
        FLoginFinished = true;
        FLoggedIn = loggedIn;
    });
}

TMainWindowFixture::~TMainWindowFixture()
{
    // The main window is destroyed first, before the data module, settings and paths it was built
    // from.
    FMain.reset();
}

void TMainWindowFixture::SetServerPort(quint16 Port)
{
    TIniFile ini(FPaths->ConfigFile());
    ini.WriteString(QStringLiteral("Server"), QStringLiteral("Host"), QStringLiteral("127.0.0.1"));
    ini.WriteInteger(QStringLiteral("Server"), QStringLiteral("Port"), Port);
}

void TMainWindowFixture::SubmitLogin(const QString& Account, const QString& Password)
{
    TfrmLogin* login = FMain->LoginForm();
    // Reuses a login form that is already open, otherwise opens one.
    if (!login)
        login = FMain->OpenLoginForm();
    login->edUserName->setText(Account);
    login->edPassword->setText(Password);
    login->BtnLogin->click();
}

bool TMainWindowFixture::Login(const QString& Account, const QString& Password)
{
    SubmitLogin(Account, Password);
    // Waits up to 15 seconds. On a timeout or a refused login it returns false without finishing
    // startup.
    if (!QTest::qWaitFor([this] { return FLoginFinished; }, 15000) || !FLoggedIn)
        return false;
    FMain->FinishStartup();
    FMain->show();
    return true;
}
