/*
 * Encrypts text with AES-256-GCM and a fresh random 12-byte nonce on each call. The nonce, the
 * ciphertext and the 16-byte tag are packed into one Base64 string. Decrypt splits that layout
 * back apart and has OpenSSL check the tag. Both methods return an empty string on any failure,
 * including a key that is not exactly 32 bytes, so an empty result stands for an error.
 */
#include "TTokenCipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

namespace {

constexpr int NonceBytes = 12;
constexpr int TagBytes = 16;

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

} // namespace

QString TTokenCipher::Encrypt(const QString& plain) const
{
    // Empty plaintext yields an empty result, the same as a failure.
    if (!HasKey() || plain.isEmpty())
        return QString();
    const QByteArray input = plain.toUtf8();
    QByteArray nonce(NonceBytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), NonceBytes) != 1)
        return QString();
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    // GCM adds no padding, so the ciphertext is as long as the input and the final step normally
    // writes nothing more. A 5-byte input gives 12 + 5 + 16 = 33 bytes, which is 44 Base64
    // characters.
    QByteArray output(input.size(), '\0');
    QByteArray tag(TagBytes, '\0');
    int length = 0;
    int final = 0;
    const auto* key = reinterpret_cast<const unsigned char*>(FKey.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, iv) != 1 ||
        EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(output.data()), &length,
                          reinterpret_cast<const unsigned char*>(input.constData()),
                          int(input.size())) != 1 ||
        EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(output.data()) + length, &final) !=
            1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagBytes, tag.data()) != 1)
        return QString();
    // The order nonce, ciphertext, tag is the layout Decrypt expects.
    return QString::fromLatin1((nonce + output + tag).toBase64());
}

QString TTokenCipher::Decrypt(const QString& stored) const
{
    const QByteArray data = QByteArray::fromBase64(stored.toLatin1());
    // The shortest accepted input is 28 bytes, a nonce and a tag around an empty ciphertext.
    if (!HasKey() || data.size() < NonceBytes + TagBytes)
        return QString();
    const QByteArray nonce = data.left(NonceBytes);
    // Everything between the first 12 bytes and the last 16 bytes is ciphertext.
    const QByteArray cipher = data.mid(NonceBytes, data.size() - NonceBytes - TagBytes);
    QByteArray tag = data.right(TagBytes);
    CipherContext ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    QByteArray output(cipher.size(), '\0');
    int length = 0;
    int final = 0;
    const auto* key = reinterpret_cast<const unsigned char*>(FKey.constData());
    const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
    // The expected tag must be set before DecryptFinal_ex, which fails when the tag does not
    // match. A wrong key or altered data therefore returns empty.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key, iv) != 1 ||
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(output.data()), &length,
                          reinterpret_cast<const unsigned char*>(cipher.constData()),
                          int(cipher.size())) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(output.data()) + length, &final) != 1)
        return QString();
    // Only the bytes OpenSSL reports as written are kept.
    return QString::fromUtf8(output.left(length + final));
}
