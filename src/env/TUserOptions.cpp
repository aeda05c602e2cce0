/*
 * Reads and writes one account's settings in its user.db. File() opens it as an ini file on each
 * call, using the account's path and the installation's code page. Flags live in [Public],
 * [IMMessage] and [Message]. Each font is six keys sharing a prefix: the IM font sits in its own
 * section, and room fonts sit in a section named by the room number. ReadFont fills the font field
 * by field from the file or from the given default, while WriteFont stops at the first write that
 * fails.
 */
#include "TUserOptions.h"

#include "TIniFile.h"
#include "TKVOption.h"

namespace {

const QString Public = QStringLiteral("Public");
const QString SendKeyIsEnter = QStringLiteral("SendKeyIsEnter");
// Older clients write "ImFont" and read "IMFont"; names compare without case, so both are one section.
const QString ImFontWriteSection = QStringLiteral("ImFont");
const QString ImFontReadSection = QStringLiteral("IMFont");
const QString MesFontPrefix = QStringLiteral("MesFont");
const QString CmdFontPrefix = QStringLiteral("CmdFont");
const QString NoticeFontPrefix = QStringLiteral("NoticeFont");

const QString SimSun = QStringLiteral("宋体");
constexpr int Purple = 0x800080;

const TFontSetting ImFontDefault{SimSun, 12, Purple, false, false, false};
const TFontSetting MesFontDefault{SimSun, 12, Purple, false, false, false};
const TFontSetting CmdFontDefault{SimSun, 11, 0, true, false, false};
const TFontSetting NoticeFontDefault{SimSun, 12, Purple, false, false, false};

// Example: room 1024 uses section [1024], and a negative ID such as -5 uses [-5].
QString RoomSection(qint32 roomID)
{
    return QString::number(roomID);
}

} // namespace

TUserOptions::TUserOptions(const QString& UserID, const TPathInfo& Paths) : FUserID(UserID), FPaths(Paths) {}

TIniFile TUserOptions::File() const
{
    // The code page is read from KVOption.ini on every call, and the path is rebuilt from FUserID
    // each time.
    return TIniFile(FPaths.GetUserConfigFile(FUserID), TKVOption(FPaths).CodePage());
}

bool TUserOptions::IsOpenMessage() const
{
    // The message and sound switches default to on when the key is absent.
    return File().ReadBool(Public, QStringLiteral("IsOpenMessage"), true);
}

bool TUserOptions::SetIsOpenMessage(bool Value)
{
    return File().WriteBool(Public, QStringLiteral("IsOpenMessage"), Value);
}

bool TUserOptions::IsOpenRoomSound() const
{
    return File().ReadBool(Public, QStringLiteral("IsOpenRoomSound"), true);
}

bool TUserOptions::SetIsOpenRoomSound(bool Value)
{
    return File().WriteBool(Public, QStringLiteral("IsOpenRoomSound"), Value);
}

bool TUserOptions::IsOpenImSound() const
{
    return File().ReadBool(Public, QStringLiteral("IsOpenImSound"), true);
}

bool TUserOptions::SetIsOpenImSound(bool Value)
{
    return File().WriteBool(Public, QStringLiteral("IsOpenImSound"), Value);
}

TFontSetting TUserOptions::ImFont() const
{
    return ReadFont(ImFontReadSection, QString(), ImFontDefault);
}

bool TUserOptions::SetImFont(const TFontSetting& Value)
{
    return WriteFont(ImFontWriteSection, QString(), Value);
}

bool TUserOptions::ImSendKeyIsEnter() const
{
    // Send-on-Enter defaults to off, and is kept in separate sections for one-to-one talk and for
    // room messages.
    return File().ReadBool(QStringLiteral("IMMessage"), SendKeyIsEnter, false);
}

bool TUserOptions::SetImSendKeyIsEnter(bool Value)
{
    return File().WriteBool(QStringLiteral("IMMessage"), SendKeyIsEnter, Value);
}

bool TUserOptions::MessageSendKeyIsEnter() const
{
    return File().ReadBool(QStringLiteral("Message"), SendKeyIsEnter, false);
}

bool TUserOptions::SetMessageSendKeyIsEnter(bool Value)
{
    return File().WriteBool(QStringLiteral("Message"), SendKeyIsEnter, Value);
}

TFontSetting TUserOptions::MesFont(qint32 RoomID) const
{
    return ReadFont(RoomSection(RoomID), MesFontPrefix, MesFontDefault);
}

bool TUserOptions::SetMesFont(qint32 RoomID, const TFontSetting& Value)
{
    return WriteFont(RoomSection(RoomID), MesFontPrefix, Value);
}

TFontSetting TUserOptions::CmdFont(qint32 RoomID) const
{
    return ReadFont(RoomSection(RoomID), CmdFontPrefix, CmdFontDefault);
}

bool TUserOptions::SetCmdFont(qint32 RoomID, const TFontSetting& Value)
{
    return WriteFont(RoomSection(RoomID), CmdFontPrefix, Value);
}

TFontSetting TUserOptions::NoticeFont(qint32 RoomID) const
{
    return ReadFont(RoomSection(RoomID), NoticeFontPrefix, NoticeFontDefault);
}

bool TUserOptions::SetNoticeFont(qint32 RoomID, const TFontSetting& Value)
{
    return WriteFont(RoomSection(RoomID), NoticeFontPrefix, Value);
}

TFontSetting TUserOptions::ReadFont(const QString& Section, const QString& Prefix,
                                    const TFontSetting& Default) const
{
    // One TIniFile serves all six reads. Keys are the prefix plus the field name: a room font
    // reads "MesFontSize" in [1024], while the IM font reads a bare "Size" in [IMFont].
    const TIniFile file = File();
    TFontSetting font;
    // Each missing key falls back to that field of Default alone, so a partly written font mixes
    // saved and default fields.
    font.Name = file.ReadString(Section, Prefix + QLatin1String("Name"), Default.Name);
    font.Size = file.ReadInteger(Section, Prefix + QLatin1String("Size"), Default.Size);
    font.Color = file.ReadInteger(Section, Prefix + QLatin1String("Color"), Default.Color);
    font.Bold = file.ReadBool(Section, Prefix + QLatin1String("Bold"), Default.Bold);
    font.Italic = file.ReadBool(Section, Prefix + QLatin1String("Italic"), Default.Italic);
    font.Underline = file.ReadBool(Section, Prefix + QLatin1String("Underline"), Default.Underline);
    return font;
}

bool TUserOptions::WriteFont(const QString& Section, const QString& Prefix, const TFontSetting& Value)
{
    TIniFile file = File();
    // && stops at the first failed write, leaving earlier keys already updated and later keys as
    // they were.
    return file.WriteString(Section, Prefix + QLatin1String("Name"), Value.Name) &&
           file.WriteInteger(Section, Prefix + QLatin1String("Size"), Value.Size) &&
           file.WriteInteger(Section, Prefix + QLatin1String("Color"), Value.Color) &&
           file.WriteBool(Section, Prefix + QLatin1String("Bold"), Value.Bold) &&
           file.WriteBool(Section, Prefix + QLatin1String("Italic"), Value.Italic) &&
           file.WriteBool(Section, Prefix + QLatin1String("Underline"), Value.Underline);
}
