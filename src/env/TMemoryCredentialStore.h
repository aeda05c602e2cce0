#pragma once

#include "TCredentialStore.h"

#include <QHash>

// Keeps secrets for the life of the object only.
class TMemoryCredentialStore : public TCredentialStore
{
public:
    TReadResult Read(const QString& Key) override;
    TStatus Write(const QString& Key, const QString& Secret) override;
    TStatus Remove(const QString& Key) override;

private:
    QHash<QString, QString> FSecrets;
};
