/*
 * Loads server settings from an optional INI file and secrets from the environment or an optional
 * owner-only INI file. Settings are read over the object's current values: a key that is absent,
 * or a number that does not convert, keeps whatever the field already held, so Load layers over
 * the defaults. Each problem returns false with a message. Config-file errors are caught before
 * any field changes, but a failing secrets-file check comes after the config values have already
 * been applied.
 */
#include "TServerConfig.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// The environment variable wins when it is non-empty. An empty or unset variable falls back to the
// key under the Secrets group of the file. With no file, the result is empty text.
QString Secret(const QSettings* secrets, const char* key, const char* environment)
{
    const QByteArray fromEnvironment = qgetenv(environment);
    if (!fromEnvironment.isEmpty())
        return QString::fromUtf8(fromEnvironment);
    return secrets ? secrets->value(QLatin1String("Secrets/") + QLatin1String(key)).toString() : QString();
}

} // namespace

// error is written through without a null check on every failure path, so callers must pass a
// valid pointer. An empty configFile skips the settings part entirely. An empty secretsFile leaves
// secrets to the environment alone.
bool TServerConfig::Load(const QString& configFile, const QString& secretsFile, QString* error)
{
    if (!configFile.isEmpty()) {
        if (!QFileInfo::exists(configFile)) {
            *error = QStringLiteral("config file %1 does not exist").arg(configFile);
            return false;
        }
        QSettings s(configFile, QSettings::IniFormat);
        if (s.status() != QSettings::NoError) {
            *error = QStringLiteral("config file %1 cannot be read").arg(configFile);
            return false;
        }
        auto text = [&s](const char* key, const QString& fallback) {
            return s.value(QLatin1String(key), fallback).toString();
        };
        // Missing or non-numeric values keep the fallback. Integer fields are truncated by the int
        // casts: IdleSeconds "90.7" becomes 90, while FloodRate "2.5" stays 2.5.
        auto number = [&s](const char* key, double fallback) {
            bool ok = false;
            const double value = s.value(QLatin1String(key)).toDouble(&ok);
            return ok ? value : fallback;
        };
        FtpHost = text("Login/FtpHost", FtpHost);
        FtpPort = int(number("Login/FtpPort", FtpPort));
        FtpUser = text("Login/FtpUser", FtpUser);
        FtpRootDir = text("Login/FtpRootDir", FtpRootDir);
        ImageWebRoot = text("Login/ImageWebRoot", ImageWebRoot);
        FileWebRoot = text("Login/FileWebRoot", FileWebRoot);
        FriendListWebRoot = text("Login/FriendListWebRoot", FriendListWebRoot);
        StockUrl = text("Login/StockUrl", StockUrl);
        FuturesUrl = text("Login/FuturesUrl", FuturesUrl);
        GlobalUrl = text("Login/GlobalUrl", GlobalUrl);
        WaihuiUrl = text("Login/WaihuiUrl", WaihuiUrl);
        SystemNotice = text("Login/SystemNotice", SystemNotice);
        DeptNotice = text("Login/DeptNotice", DeptNotice);
        Notice = text("Login/Notice", Notice);
        WeiboAppKey = text("Login/WeiboAppKey", WeiboAppKey);
        WeiboOfficialToken = text("Login/WeiboOfficialToken", WeiboOfficialToken);
        FloodRate = number("Limits/FloodRate", FloodRate);
        FloodBurst = number("Limits/FloodBurst", FloodBurst);
        FloodDropSeconds = int(number("Limits/FloodDropSeconds", FloodDropSeconds));
        MaxPacketBytes = int(number("Limits/MaxPacketBytes", MaxPacketBytes));
        MaxQueuedBytes = int(number("Limits/MaxQueuedBytes", MaxQueuedBytes));
        IdleSeconds = int(number("Limits/IdleSeconds", IdleSeconds));
        ReplaceSilentSeconds = int(number("Limits/ReplaceSilentSeconds", ReplaceSilentSeconds));
        HistoryCount = int(number("Limits/HistoryCount", HistoryCount));
        WebKeySeconds = int(number("Limits/WebKeySeconds", WebKeySeconds));
        InboxPollSeconds = int(number("Limits/InboxPollSeconds", InboxPollSeconds));
    }

    std::unique_ptr<QSettings> secrets;
    if (!secretsFile.isEmpty()) {
        const QFileInfo info(secretsFile);
        if (!info.exists()) {
            *error = QStringLiteral("secrets file %1 does not exist").arg(secretsFile);
            return false;
        }
        // Any group or other read or write bit rejects the file. Mode 640 fails and 600 passes;
        // execute bits are not checked.
        const QFile::Permissions open =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        if (info.permissions() & open) {
            *error = QStringLiteral("secrets file %1 must be readable by its owner only (chmod 600)")
                         .arg(secretsFile);
            return false;
        }
        secrets = std::make_unique<QSettings>(secretsFile, QSettings::IniFormat);
    }
    // Secrets are reassigned on every call, even without a file, so a secret found nowhere clears
    // any earlier value.
    FtpPassword = Secret(secrets.get(), "FtpPassword", "KV_FTP_PASSWORD");
    WeiboAppSecret = Secret(secrets.get(), "WeiboAppSecret", "KV_WEIBO_APP_SECRET");
    WeiboOfficialTokenSecret = Secret(secrets.get(), "WeiboOfficialTokenSecret", "KV_WEIBO_TOKEN_SECRET");
    const QString tokenKey = Secret(secrets.get(), "TokenKey", "KV_TOKEN_KEY");
    // Any text serves as key material; the cipher needs exactly 32 bytes.
    TokenKey = tokenKey.isEmpty() ? QByteArray()
                                  : QCryptographicHash::hash(tokenKey.toUtf8(), QCryptographicHash::Sha256);
    return true;
}
