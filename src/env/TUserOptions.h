#pragma once

#include "TFontSetting.h"
#include "TPathInfo.h"

#include <QString>

class TIniFile;

// One account's settings in its "user.db" (a profile file despite the name).
// An account ID the paths refuse reads every default and writes nothing.
class TUserOptions
{
public:
    explicit TUserOptions(const QString& UserID, const TPathInfo& Paths = PathInfo());

    bool IsOpenMessage() const;
    bool SetIsOpenMessage(bool Value);
    bool IsOpenRoomSound() const;
    bool SetIsOpenRoomSound(bool Value);
    bool IsOpenImSound() const;
    bool SetIsOpenImSound(bool Value);

    // The one-to-one talk font.
    TFontSetting ImFont() const;
    bool SetImFont(const TFontSetting& Value);
    bool ImSendKeyIsEnter() const;
    bool SetImSendKeyIsEnter(bool Value);
    bool MessageSendKeyIsEnter() const;
    bool SetMessageSendKeyIsEnter(bool Value);

    // Per expert room: messages, instructions and the notice.
    TFontSetting MesFont(qint32 RoomID) const;
    bool SetMesFont(qint32 RoomID, const TFontSetting& Value);
    TFontSetting CmdFont(qint32 RoomID) const;
    bool SetCmdFont(qint32 RoomID, const TFontSetting& Value);
    TFontSetting NoticeFont(qint32 RoomID) const;
    bool SetNoticeFont(qint32 RoomID, const TFontSetting& Value);

private:
    TIniFile File() const;
    TFontSetting ReadFont(const QString& Section, const QString& Prefix, const TFontSetting& Default) const;
    bool WriteFont(const QString& Section, const QString& Prefix, const TFontSetting& Value);

    QString FUserID;
    TPathInfo FPaths;
};
