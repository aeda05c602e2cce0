/*
 * Saves and loads the login window's remembered account and password in Local.ini, with a scheme
 * chosen per platform at compile time. On Windows the password is encoded in the installation's
 * ANSI code page, protected with DPAPI for the current user, and kept in [Login] Pwd as uppercase
 * hex. Load reverses those steps and sets Error when the value cannot be turned back. On other
 * platforms the password goes to the credential store under a key built from the account, and Pwd
 * holds only a marker. There, Save empties Pwd before storing and removes the stored secret again
 * if the marker cannot be written.
 */
#include "TRememberedPassword.h"

#include "TLocalOptions.h"

#ifdef Q_OS_WIN
#include "AnsiCodec.h"
#include "TKVOption.h"

#include <optional>

#include <windows.h>

#include <dpapi.h>
#endif

namespace {

#ifdef Q_OS_WIN

std::optional<QByteArray> Protect(const QByteArray& plain)
{
    // CryptProtectData takes a non-const pointer for its input blob, but only reads from it.
    DATA_BLOB in{static_cast<DWORD>(plain.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(plain.constData()))};
    DATA_BLOB out{};
    // With CRYPTPROTECT_UI_FORBIDDEN, any situation that would need a prompt makes the call fail
    // instead of showing a dialog.
    if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const QByteArray cipher(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
    // The output buffer belongs to the system and must be released with LocalFree once it has been
    // copied.
    LocalFree(out.pbData);
    return cipher;
}

std::optional<QByteArray> Unprotect(const QByteArray& cipher)
{
    DATA_BLOB in{static_cast<DWORD>(cipher.size()),
                 reinterpret_cast<BYTE*>(const_cast<char*>(cipher.constData()))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
        return std::nullopt;
    const QByteArray plain(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
    // The plaintext left in the system buffer is wiped before release; the caller works with the
    // QByteArray copy.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return plain;
}

// Empty text would count as hex, but Load returns before calling this with an empty value.
bool IsHex(const QString& text)
{
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f')))
            return false;
    }
    return true;
}

#else

// What [Login] Pwd holds when the password is in the credential store.
const QString StoreMarker = QStringLiteral("keyring");

// Example: account "bob" gives the store key "Login/bob".
QString StoreKey(const QString& account)
{
    return QLatin1String("Login/") + account;
}

#endif

} // namespace

TRememberedPassword::TRememberedPassword(TCredentialStore& Store, const TPathInfo& Paths)
    : FStore(&Store), FPaths(Paths)
{
#ifdef Q_OS_WIN
    Q_UNUSED(FStore) // Windows keeps the password protected in Local.ini instead.
#endif
}

#ifdef Q_OS_WIN

TRememberedPassword::TSaveStatus TRememberedPassword::Save(const QString& Account, const QString& Password,
                                                           bool Remember)
{
    TLocalOptions local(FPaths);
    // Both values are trimmed, so a password of only blanks counts as empty and is forgotten.
    const QString password = Password.trimmed();
    bool written = local.SetUser(Account.trimmed());
    // SetPwd runs even when the user write fails, so an earlier protected value is always cleared.
    // Forgotten needs both writes to succeed.
    if (!Remember || password.isEmpty())
        return local.SetPwd(QString()) && written ? TSaveStatus::Forgotten : TSaveStatus::Failed;

    // The bytes are produced in the same code page that Load later uses to decode them.
    AnsiCodec codec(TKVOption(FPaths).CodePage());
    const std::optional<QByteArray> cipher = Protect(codec.Encode(password));
    if (!cipher) {
        // A failed protection still clears the old value, so it is not left paired with the newly
        // written account.
        local.SetPwd(QString());
        return TSaveStatus::Failed;
    }
    // Example: protected bytes 0x0a 0xff are stored as "0AFF".
    written = local.SetPwd(QString::fromLatin1(cipher->toHex().toUpper())) && written;
    return written ? TSaveStatus::Remembered : TSaveStatus::Failed;
}

TRememberedPassword::TLogin TRememberedPassword::Load() const
{
    const TLocalOptions local(FPaths);
    TLogin login;
    login.Account = local.User();
    const QString kept = local.Pwd();
    if (kept.isEmpty())
        return login;
    // An odd length or a non-hex character is rejected before fromHex, which would otherwise
    // silently skip invalid characters. Either way, Load reports BadCipherMessage.
    const std::optional<QByteArray> plain =
        kept.size() % 2 == 0 && IsHex(kept) ? Unprotect(QByteArray::fromHex(kept.toLatin1())) : std::nullopt;
    if (!plain) {
        login.Error = BadCipherMessage.toString();
        return login;
    }
    // Decoded with the code page KVOption.ini names now; if that changed since Save, the text
    // comes back different.
    login.Password = AnsiCodec(TKVOption(FPaths).CodePage()).Decode(*plain);
    return login;
}

#else

TRememberedPassword::TSaveStatus TRememberedPassword::Save(const QString& Account, const QString& Password,
                                                           bool Remember)
{
    TLocalOptions local(FPaths);
    const QString account = Account.trimmed();
    const QString password = Password.trimmed();

    // Local.ini remembers one account: the secret of the one it names now would be left unreachable.
    const QString previous = local.User();
    if (!previous.isEmpty() && previous != account && local.Pwd() == StoreMarker)
        FStore->Remove(StoreKey(previous));

    // Pwd is emptied first so that no failure below can leave it naming a stale secret.
    bool written = local.SetUser(account) && local.SetPwd(QString());
    // Without an account there is no key to store under, so the password is forgotten even when
    // remembering was asked for.
    if (!Remember || password.isEmpty() || account.isEmpty()) {
        // Removes any secret saved earlier for this account, so unticking the option also clears
        // the store.
        if (!account.isEmpty())
            FStore->Remove(StoreKey(account));
        return written ? TSaveStatus::Forgotten : TSaveStatus::Failed;
    }

    const TCredentialStore::TStatus stored = FStore->Write(StoreKey(account), password);
    // NoStore is reported separately from Failed. Pwd was already emptied, so Load finds no
    // password.
    if (stored == TCredentialStore::TStatus::NoStore)
        return TSaveStatus::NoStore;
    if (stored != TCredentialStore::TStatus::Ok)
        return TSaveStatus::Failed;
    // If Local.ini could not be updated, the secret just written is removed, so the store keeps
    // nothing that Local.ini does not point to.
    if (!written || !local.SetPwd(StoreMarker)) {
        FStore->Remove(StoreKey(account));
        return TSaveStatus::Failed;
    }
    return TSaveStatus::Remembered;
}

TRememberedPassword::TLogin TRememberedPassword::Load() const
{
    const TLocalOptions local(FPaths);
    TLogin login;
    login.Account = local.User();
    // Anything but the marker (an empty value, a Windows-protected value) has no password for us.
    if (login.Account.isEmpty() || local.Pwd() != StoreMarker)
        return login;
    // A missing, denied or unreachable entry leaves Password empty and sets no Error, unlike the
    // Windows branch.
    const TCredentialStore::TReadResult stored = FStore->Read(StoreKey(login.Account));
    if (stored.Status == TCredentialStore::TStatus::Ok)
        login.Password = stored.Secret;
    return login;
}

#endif
