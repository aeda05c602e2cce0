#pragma once

#include "TMemoryCredentialStore.h"
#include "TPathInfo.h"
#include "TServiceSettings.h"
#include "TdmMain.h"
#include "TfrmMain.h"

#include <QTemporaryDir>

#include <memory>

class TServerProcess;

// A client as a user starts it: its own program folder pointing at the test's
// server, the archive template, an in-memory credential store, the CRM module
// and the main window.
class TMainWindowFixture
{
public:
    explicit TMainWindowFixture(const TServerProcess& Server);
    ~TMainWindowFixture();

    // Points the program folder's KVOption.ini at Port.
    void SetServerPort(quint16 Port);
    // Types the account and password into the login window and presses 登 录.
    void SubmitLogin(const QString& Account, const QString& Password);
    // Logs in and waits for the tree; false when the login did not complete.
    bool Login(const QString& Account, const QString& Password);

    TfrmMain& Main() { return *FMain; }
    const TPathInfo& Paths() const { return *FPaths; }
    bool LoginFinished() const { return FLoginFinished; }
    bool LoggedIn() const { return FLoggedIn; }

private:
    QTemporaryDir FDir;
    std::unique_ptr<TPathInfo> FPaths;
    TMemoryCredentialStore FStore;
    std::unique_ptr<TServiceSettings> FSettings;
    std::unique_ptr<TdmMain> FDm;
    std::unique_ptr<TfrmMain> FMain;
    bool FLoginFinished = false;
    bool FLoggedIn = false;
};
