#pragma once

#include "TCredentialStore.h"

// The desktop's credential store (Secret Service, Windows Credential Manager,
// macOS Keychain) under the service name "Kestrovan". Each call waits for the
// store's answer in a local event loop that ignores user input meanwhile.
class TKeychainCredentialStore : public TCredentialStore
{
public:
    TReadResult Read(const QString& Key) override;
    TStatus Write(const QString& Key, const QString& Secret) override;
    TStatus Remove(const QString& Key) override;
};
