#include "TKVOption.h"

#include "AnsiCodec.h"
#include "TIniFile.h"

namespace {

const QString Server = QStringLiteral("Server");
const QString HostKey = QStringLiteral("Host");

} // namespace

TKVOption::TKVOption(const TPathInfo& Paths) : FPaths(Paths) {}

QString TKVOption::Host() const
{
    return TIniFile(FPaths.ConfigFile(), CodePage()).ReadString(Server, HostKey, QStringLiteral("127.0.0.1"));
}

int TKVOption::Port() const
{
    return TIniFile(FPaths.ConfigFile(), CodePage()).ReadInteger(Server, QStringLiteral("Port"), 8821);
}

QString TKVOption::WebHost() const
{
    return TIniFile(FPaths.ConfigFile(), CodePage()).ReadString(Server, HostKey, QString());
}

QString TKVOption::CodePage() const
{
    // The setting itself is plain ASCII, so reading it needs no configured code page.
    const QString setting = TIniFile(FPaths.ConfigFile())
                                .ReadString(Server, QStringLiteral("CodePage"), AnsiCodec::DefaultCodePage());
    // A setting that EncodingNameFor maps to nothing falls back to the default code page.
    const QString name = AnsiCodec::EncodingNameFor(setting);
    return name.isEmpty() ? AnsiCodec::DefaultCodePage() : name;
}
