#pragma once

#include "TCredentialStore.h"
#include "TPathInfo.h"

#include <QString>
#include <QStringView>

// The login window's remembered password ("记住"). Local.ini keeps the account;
// the password itself is never kept in a form anyone could turn back: on Windows
// it is protected for the current Windows user (and existing Local.ini files
// keep working), elsewhere it lives in the credential store and [Login] Pwd only
// says so.
class TRememberedPassword
{
public:
    enum class TSaveStatus
    {
        Remembered,
        Forgotten, // not asked for, or nothing to remember
        NoStore,   // asked for, but no credential store is running: tell the user (NoStoreMessage)
        Failed,    // asked for, but the store or Local.ini refused it
    };

    struct TLogin
    {
        QString Account;
        QString Password;
        QString Error; // for the user, when the kept password cannot be read back
    };

    static constexpr QStringView NoStoreMessage = u"系统密钥环不可用，密码不会被记住。";
    static constexpr QStringView BadCipherMessage = u"密文错误！";

    explicit TRememberedPassword(TCredentialStore& Store, const TPathInfo& Paths = PathInfo());

    TSaveStatus Save(const QString& Account, const QString& Password, bool Remember);
    TLogin Load() const;

private:
    TCredentialStore* FStore;
    TPathInfo FPaths;
};
