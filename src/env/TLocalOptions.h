#pragma once

#include "TPathInfo.h"

#include <QString>

class TIniFile;

// Local.ini: the last login and the trade calculator's last parameters.
class TLocalOptions
{
public:
    explicit TLocalOptions(const TPathInfo& Paths = PathInfo());

    QString User() const;
    bool SetUser(const QString& Value);
    // What the login window keeps for a remembered password (see TRememberedPassword).
    QString Pwd() const;
    bool SetPwd(const QString& Value);
    // Set by the installer for a partner's build; the client never writes it.
    QString Partner() const;
    // Partner and a blank, put before partner-specific texts; empty without a partner.
    QString PartnerPrefix() const;
    int Times() const;
    bool SetTimes(int Value);

    QString Tmpid() const;
    QString AppNo() const;
    bool SetAppNo(const QString& Value);
    QString TypeEN() const;
    bool SetTypeEN(const QString& Value);
    QString Type() const;
    bool SetType(const QString& Value);
    QString Heyue() const;
    bool SetHeyue(const QString& Value);
    QString Unit() const;
    bool SetUnit(const QString& Value);
    QString Captial() const;
    bool SetCaptial(const QString& Value);
    QString Scale() const;
    bool SetScale(const QString& Value);
    QString Scale2() const;
    bool SetScale2(const QString& Value);
    QString Time() const;
    bool SetTime(const QString& Value);

private:
    TIniFile File() const;
    QString Read(const QString& Section, QLatin1String Key) const;
    bool Write(const QString& Section, QLatin1String Key, const QString& Value) const;

    TPathInfo FPaths;
};
