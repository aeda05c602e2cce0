/*
 * Reads plain installation values from the [Service] section of Service.ini, and password-like
 * values from environment variables or the credential store. Each Read opens the file afresh with
 * the code page from KVOption.ini. Each secret has a fixed store key under "Service/" and a
 * matching environment variable that takes precedence over it. StoreSecret writes only to the
 * store, so a value set in the environment keeps hiding the stored one.
 */
#include "TServiceSettings.h"

#include "TIniFile.h"
#include "TKVOption.h"

#include <array>

namespace {

const QLatin1String CrmPasswordName("CrmPassword");
const QLatin1String FtpPasswordName("FtpPassword");
const QLatin1String ResetPasswordName("ResetPassword");

// Example: "CrmPassword" gives the store key "Service/CrmPassword".
QString StoreKey(QLatin1String name)
{
    return QLatin1String("Service/") + name;
}

} // namespace

TServiceSettings::TServiceSettings(TCredentialStore& Store, const TPathInfo& Paths)
    : FStore(&Store), FPaths(Paths)
{}

QString TServiceSettings::Read(QLatin1String Key) const
{
    return TIniFile(FPaths.ServiceConfigFile(), TKVOption(FPaths).CodePage())
        .ReadString(QStringLiteral("Service"), Key, QString());
}

QString TServiceSettings::WebHost() const
{
    return Read(QLatin1String("WebHost"));
}

QString TServiceSettings::PublicSite() const
{
    return Read(QLatin1String("PublicSite"));
}

QString TServiceSettings::SchoolSites() const
{
    return Read(QLatin1String("SchoolSites"));
}

QString TServiceSettings::CrmDatabase() const
{
    return Read(QLatin1String("CrmDatabase"));
}

QString TServiceSettings::CrmUser() const
{
    return Read(QLatin1String("CrmUser"));
}

QString TServiceSettings::FtpUser() const
{
    return Read(QLatin1String("FtpUser"));
}

QString TServiceSettings::FtpHost() const
{
    return Read(QLatin1String("FtpHost"));
}

QString TServiceSettings::Secret(QLatin1String Name, const char* EnvironmentVariable) const
{
    const QString fromEnvironment = qEnvironmentVariable(EnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    // Every status other than Ok (not found, denied, no store, failed) gives the same empty
    // secret.
    const TCredentialStore::TReadResult stored = FStore->Read(StoreKey(Name));
    return stored.Status == TCredentialStore::TStatus::Ok ? stored.Secret : QString();
}

QString TServiceSettings::CrmPassword() const
{
    return Secret(CrmPasswordName, "KV_CRM_PASSWORD");
}

QString TServiceSettings::FtpPassword() const
{
    return Secret(FtpPasswordName, "KV_FTP_PASSWORD");
}

QString TServiceSettings::ResetPassword() const
{
    return Secret(ResetPasswordName, "KV_RESET_PASSWORD");
}

TCredentialStore::TStatus TServiceSettings::StoreSecret(const QString& Name, const QString& Value)
{
    for (QLatin1String known : std::array{CrmPasswordName, FtpPasswordName, ResetPasswordName}) {
        // The key is built from the known spelling rather than from Name, so "crmpassword" and
        // "CrmPassword" write the same entry.
        if (Name.compare(known, Qt::CaseInsensitive) == 0)
            return FStore->Write(StoreKey(known), Value);
    }
    return TCredentialStore::TStatus::Failed;
}
