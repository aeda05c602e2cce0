// The desktop client: the CRM data module first, then the main window, whose
// login decides whether the process goes on.
#include "ClientApplication.h"
#include "TKeychainCredentialStore.h"
#include "TPathInfo.h"
#include "TServiceSettings.h"
#include "TdmMain.h"
#include "TfrmMain.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QStringList>

#include <cstdio>

namespace {

// "kestrovan --store-secret NAME" keeps a service secret (read from standard
// input) in the OS credential store, so no plain file has to hold it.
int StoreSecret(TServiceSettings& Settings, const QString& Name)
{
    QByteArray value;
    char buffer[512];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, stdin))
        value.append(buffer, qsizetype(n));
    const QString secret = QString::fromUtf8(value).trimmed();
    const auto status = Settings.StoreSecret(Name, secret);
    if (status != TCredentialStore::TStatus::Ok) {
        std::fprintf(stderr, "could not store %s\n", qPrintable(Name));
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    SetUpClientApplication();

    TKeychainCredentialStore store;
    TServiceSettings settings(store, PathInfo());
    const QStringList args = QApplication::arguments();
    const qsizetype storeAt = args.indexOf(QStringLiteral("--store-secret"));
    if (storeAt > 0 && storeAt + 1 < args.size())
        return StoreSecret(settings, args.at(storeAt + 1));

    TdmMain dmMain(settings);
    TfrmMain frmMain(dmMain, store, PathInfo());
    QObject::connect(&frmMain, &TfrmMain::EndRequested, &app, &QApplication::quit);
    QObject::connect(&frmMain, &TfrmMain::QuitRequested, &app, &QApplication::quit);
    if (!frmMain.ShowLoginForm())
        return 0;
    frmMain.FinishStartup();
    frmMain.showMaximized();
    return app.exec();
}
