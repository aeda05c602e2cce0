/*
 * Builds and checks salted PBKDF2-SHA256 password strings. Hash draws a random salt from the
 * system generator, derives the key through Derive and joins scheme, iteration count, salt and key
 * with '$'. Verify splits such a string, rejects any field that does not parse exactly, rederives
 * with the stored salt and count, and compares the result with SameBytes.
 */
#include "TPasswordHash.h"

#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <optional>

namespace {

const QLatin1String Scheme("pbkdf2-sha256");
constexpr int SaltBytes = 16;
constexpr int HashBytes = 32;
// A damaged or hostile stored value must not make one login run for minutes.
constexpr int MaxIterations = 10'000'000;

std::optional<QByteArray> FromBase64(const QString& text)
{
    // AbortOnBase64DecodingErrors makes malformed text fail instead of decoding partly; toLatin1
    // turns other characters into '?', which is not base64, so they fail too.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

bool SameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Verify has already required the stored hash to be HashBytes long, so both operands here are
    // 32 bytes and the early size return does not fire for well-formed input.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

QByteArray TPasswordHash::Derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              HashBytes);
}

QString TPasswordHash::Hash(const QString& password, int iterations)
{
    // Out-of-range requests are clamped, e.g. 0 becomes 1 and 20'000'000 becomes 10'000'000, so
    // every string Hash writes passes Verify's range check.
    iterations = qBound(1, iterations, MaxIterations);
    QByteArray salt(SaltBytes, Qt::Uninitialized);
    // SaltBytes / 4 = 4 words of 32 bits fill all 16 bytes, so no uninitialized byte reaches the
    // salt.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()),
                                          SaltBytes / static_cast<int>(sizeof(quint32)));
    return QStringLiteral("%1$%2$%3$%4")
        .arg(Scheme)
        .arg(iterations)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(Derive(password, salt, iterations).toBase64()));
}

bool TPasswordHash::Verify(const QString& password, const QString& stored)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts.at(0) != Scheme)
        return false;
    bool numeric = false;
    const int iterations = parts.at(1).toInt(&numeric);
    // The round trip through QString::number rejects spellings toInt accepts but Hash never
    // writes, such as "025000".
    if (!numeric || iterations < 1 || iterations > MaxIterations ||
        parts.at(1) != QString::number(iterations))
        return false;
    const std::optional<QByteArray> salt = FromBase64(parts.at(2));
    const std::optional<QByteArray> hash = FromBase64(parts.at(3));
    // An empty salt or a hash of any length but 32 bytes counts as damaged and fails, whatever the
    // password.
    if (!salt || salt->isEmpty() || !hash || hash->size() != HashBytes)
        return false;
    return SameBytes(Derive(password, *salt, iterations), *hash);
}
