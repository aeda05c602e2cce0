#pragma once

#include "TCredentialStore.h"
#include "TPathInfo.h"

#include <QString>

// Installation values no option file holds, from Service.ini beside the program.
// Nothing is built in: an unset value is empty. Secrets are never read from that
// file; each comes from its environment variable (servers, tests) when set and
// not empty, otherwise from the credential store.
class TServiceSettings
{
public:
    explicit TServiceSettings(TCredentialStore& Store, const TPathInfo& Paths = PathInfo());

    QString WebHost() const;
    QString PublicSite() const;
    QString SchoolSites() const;
    // A database URL: "sqlite:/path/db.sqlite", "postgresql://user@host:port/db", "odbc:...".
    QString CrmDatabase() const;
    QString CrmUser() const;
    // The FTP account the expert pages are uploaded with.
    QString FtpUser() const;
    QString FtpHost() const;

    QString CrmPassword() const;
    QString FtpPassword() const;
    QString ResetPassword() const;

    // Name is "CrmPassword", "FtpPassword" or "ResetPassword" (any case); another
    // name stores nothing and gives Failed.
    TCredentialStore::TStatus StoreSecret(const QString& Name, const QString& Value);

private:
    QString Read(QLatin1String Key) const;
    QString Secret(QLatin1String Name, const char* EnvironmentVariable) const;

    TCredentialStore* FStore;
    TPathInfo FPaths;
};
