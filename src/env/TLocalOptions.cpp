/*
 * Reads and writes single values of Local.ini in the [Login] and [TradeParam] sections. Every
 * accessor opens a fresh TIniFile through File(), so this object caches no value, and each setter
 * returns whether the ini write succeeded.
 */
#include "TLocalOptions.h"

#include "TIniFile.h"
#include "TKVOption.h"

namespace {

const QString Login = QStringLiteral("Login");
const QString TradeParam = QStringLiteral("TradeParam");

} // namespace

TLocalOptions::TLocalOptions(const TPathInfo& Paths) : FPaths(Paths) {}

TIniFile TLocalOptions::File() const
{
    // The code page is looked up in KVOption.ini on every access, so a change there applies to the
    // next read or write.
    return TIniFile(FPaths.LocalConfigFile(), TKVOption(FPaths).CodePage());
}

QString TLocalOptions::Read(const QString& Section, QLatin1String Key) const
{
    // A missing key reads as an empty string. Callers cannot tell it apart from a key that is
    // present with an empty value.
    return File().ReadString(Section, Key, QString());
}

bool TLocalOptions::Write(const QString& Section, QLatin1String Key, const QString& Value) const
{
    return File().WriteString(Section, Key, Value);
}

QString TLocalOptions::User() const
{
    return Read(Login, QLatin1String("User"));
}

bool TLocalOptions::SetUser(const QString& Value)
{
    return Write(Login, QLatin1String("User"), Value);
}

QString TLocalOptions::Pwd() const
{
    return Read(Login, QLatin1String("Pwd"));
}

bool TLocalOptions::SetPwd(const QString& Value)
{
    return Write(Login, QLatin1String("Pwd"), Value);
}

QString TLocalOptions::Partner() const
{
    return Read(Login, QLatin1String("Partner"));
}

QString TLocalOptions::PartnerPrefix() const
{
    // Example: Partner "abc" gives "abc ". An empty or blank-only Partner gives a string that
    // trims to empty, so the result is empty.
    const QString prefix = Partner() + u' ';
    return prefix.trimmed().isEmpty() ? QString() : prefix;
}

int TLocalOptions::Times() const
{
    // A missing or non-numeric value gives 0. Note that this key is lowercase, unlike the other
    // [Login] keys.
    return File().ReadInteger(Login, QStringLiteral("times"), 0);
}

bool TLocalOptions::SetTimes(int Value)
{
    return File().WriteInteger(Login, QStringLiteral("times"), Value);
}

QString TLocalOptions::Tmpid() const
{
    // No setter exists for Tmpid, so only Local.ini itself supplies this value.
    return Read(TradeParam, QLatin1String("Tmpid"));
}

QString TLocalOptions::AppNo() const
{
    return Read(TradeParam, QLatin1String("AppNo"));
}

bool TLocalOptions::SetAppNo(const QString& Value)
{
    return Write(TradeParam, QLatin1String("AppNo"), Value);
}

QString TLocalOptions::TypeEN() const
{
    return Read(TradeParam, QLatin1String("TypeEN"));
}

bool TLocalOptions::SetTypeEN(const QString& Value)
{
    return Write(TradeParam, QLatin1String("TypeEN"), Value);
}

QString TLocalOptions::Type() const
{
    return Read(TradeParam, QLatin1String("Type"));
}

bool TLocalOptions::SetType(const QString& Value)
{
    return Write(TradeParam, QLatin1String("Type"), Value);
}

QString TLocalOptions::Heyue() const
{
    return Read(TradeParam, QLatin1String("Heyue"));
}

bool TLocalOptions::SetHeyue(const QString& Value)
{
    return Write(TradeParam, QLatin1String("Heyue"), Value);
}

QString TLocalOptions::Unit() const
{
    return Read(TradeParam, QLatin1String("Unit"));
}

bool TLocalOptions::SetUnit(const QString& Value)
{
    return Write(TradeParam, QLatin1String("Unit"), Value);
}

QString TLocalOptions::Captial() const
{
    return Read(TradeParam, QLatin1String("Captial"));
}

bool TLocalOptions::SetCaptial(const QString& Value)
{
    return Write(TradeParam, QLatin1String("Captial"), Value);
}

QString TLocalOptions::Scale() const
{
    return Read(TradeParam, QLatin1String("Scale"));
}

bool TLocalOptions::SetScale(const QString& Value)
{
    return Write(TradeParam, QLatin1String("Scale"), Value);
}

QString TLocalOptions::Scale2() const
{
    return Read(TradeParam, QLatin1String("Scale2"));
}

bool TLocalOptions::SetScale2(const QString& Value)
{
    return Write(TradeParam, QLatin1String("Scale2"), Value);
}

QString TLocalOptions::Time() const
{
    return Read(TradeParam, QLatin1String("Time"));
}

bool TLocalOptions::SetTime(const QString& Value)
{
    return Write(TradeParam, QLatin1String("Time"), Value);
}
