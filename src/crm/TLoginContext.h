#pragma once

#include <QString>

struct TMeInfo;

// Who is logged in, as the CRM windows, pages, rooms and the calculator read
// it. The main window refreshes it after every login and whenever the account
// data change (UpdateUserInfo).
struct TLoginContext
{
    static constexpr QStringView ClientVersionText = u"1.5.0";

    QString CurOperID;
    QString CurOperName;
    int CurUserType = 0;
    bool CurIsAdmin = false;
    QString CurDeptID;
    QString CurDeptName;
    QString CurEnumModule;
    QString ServerHost;
    QString FtpUser;
    QString FtpPassword;
    int FtpPort = 21;
    QString AppTitlePrefix;
    QString ClientVersion;
    QString PartnerPrefix;

    // Takes over the account's values; the FTP account is the installation's.
    void Update(const TMeInfo& Me, const QString& InstallFtpUser, const QString& InstallFtpPassword);
};

// The one login context of the process.
TLoginContext& LoginContext();
