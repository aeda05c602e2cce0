#pragma once

#include <QString>

// Where secrets live instead of plain files. Kept behind this small interface so
// the program uses the desktop's keyring while tests use memory.
class TCredentialStore
{
public:
    enum class TStatus
    {
        Ok,
        NotFound,
        NoStore, // no keyring service is running or reachable
        Denied,
        Failed,
    };

    struct TReadResult
    {
        TStatus Status = TStatus::NotFound;
        QString Secret;
    };

    virtual ~TCredentialStore() = default;

    virtual TReadResult Read(const QString& Key) = 0;
    virtual TStatus Write(const QString& Key, const QString& Secret) = 0;
    // Removing a secret that is not there succeeds.
    virtual TStatus Remove(const QString& Key) = 0;
};
