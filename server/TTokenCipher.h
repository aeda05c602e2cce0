#pragma once

#include <QByteArray>
#include <QString>

// Encrypts microblog tokens for storage with AES-256-GCM. Without a key the
// server refuses to store tokens rather than keep them in the clear.
class TTokenCipher
{
public:
    explicit TTokenCipher(const QByteArray& key) : FKey(key) {}

    bool HasKey() const { return FKey.size() == 32; }
    // Base64 of nonce + ciphertext + tag; empty on failure.
    QString Encrypt(const QString& plain) const;
    // Empty when the text was not made with this key.
    QString Decrypt(const QString& stored) const;

private:
    QByteArray FKey;
};
