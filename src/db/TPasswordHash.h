#pragma once

#include <QString>

// Salted PBKDF2-SHA256 password hashes; the clear text is never kept. Stored form:
// "pbkdf2-sha256$ITERATIONS$SALT_BASE64$HASH_BASE64" with a 16-byte random salt and a 32-byte hash.
// The iteration count travels with the hash, so raising DefaultIterations later leaves old
// hashes verifiable.
class TPasswordHash
{
public:
    // About 35 ms per hash on the 2-core test machine (Qt's PBKDF2 costs ~1.4 us per iteration),
    // so a login stays well under 100 ms.
    static constexpr int DefaultIterations = 25000;

    static QString Hash(const QString& password, int iterations = DefaultIterations);
    // False for a wrong password and for anything not in the stored form above. The comparison
    // takes the same time wherever the hashes differ.
    static bool Verify(const QString& password, const QString& stored);

private:
    static QByteArray Derive(const QString& password, const QByteArray& salt, int iterations);
};
