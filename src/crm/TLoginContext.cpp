/*
 * Copies the logged-in account into the process-wide login context that LoginContext hands out.
 */
#include "TLoginContext.h"

#include "TMeInfo.h"

void TLoginContext::Update(const TMeInfo& Me, const QString& InstallFtpUser,
                           const QString& InstallFtpPassword)
{
    AppTitlePrefix = PartnerPrefix + (Me.IBTeach ? QStringLiteral("KestrovanTrade【白金版】 ")
                                                 : QStringLiteral("KestrovanTrade "));
    CurOperID = Me.UserId;
    CurOperName = Me.OperName;
    CurUserType = Me.UserType;
    // An administrator (type 99) gets an empty department even when the account has one. The FTP
    // port is reset to 21 on every update. ServerHost, ClientVersion and PartnerPrefix are left as
    // they are.
    CurIsAdmin = Me.UserType == 99;
    CurDeptID = CurIsAdmin ? QString() : Me.Deptid;
    CurDeptName = CurIsAdmin ? QString() : Me.DeptName;
    FtpUser = InstallFtpUser;
    FtpPassword = InstallFtpPassword;
    FtpPort = 21;
    CurEnumModule = Me.EnumModule;
}

// A function-local static, built on the first call and shared by every later caller.
TLoginContext& LoginContext()
{
    static TLoginContext context;
    return context;
}
