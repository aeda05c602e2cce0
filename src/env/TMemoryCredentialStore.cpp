/*
 * Keeps secrets in a hash held by the object. Write replaces any earlier secret under the same
 * key, and Remove of a missing key still reports Ok.
 */
#include "TMemoryCredentialStore.h"

TCredentialStore::TReadResult TMemoryCredentialStore::Read(const QString& Key)
{
    const auto it = FSecrets.constFind(Key);
    if (it == FSecrets.constEnd())
        return {TStatus::NotFound, QString()};
    return {TStatus::Ok, *it};
}

TCredentialStore::TStatus TMemoryCredentialStore::Write(const QString& Key, const QString& Secret)
{
    FSecrets.insert(Key, Secret);
    return TStatus::Ok;
}

TCredentialStore::TStatus TMemoryCredentialStore::Remove(const QString& Key)
{
    FSecrets.remove(Key);
    return TStatus::Ok;
}
