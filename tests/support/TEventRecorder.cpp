/*
 * Records client callbacks as text lines that tests can match. The constructor registers one
 * lambda per client setter. Each lambda formats its arguments through Line, N and B, plus Message,
 * Music or Room for struct arguments, and appends the result to Events. Matching filters Events by
 * prefix. WaitFor spins the Qt event loop until such a line appears, so callbacks fired from
 * socket reads land in Events during the wait.
 */
#include "TEventRecorder.h"

#include <QtTest>

namespace {

// Joins fields with '|' as they are, without escaping, so Line({"Login", "7"}) gives "Login|7".
QString Line(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QLatin1Char('|'));
}

QString N(qint64 value)
{
    return QString::number(value);
}

// Bools print as "1" or "0" so tests can write expected lines as plain text.
QString B(bool value)
{
    return value ? QStringLiteral("1") : QStringLiteral("0");
}

QString Message(const char* event, const TMessageItem& m)
{
    // The event name comes first, then the message fields in a fixed order; reordering them
    // changes every expected RecMes and RecImSendMes line.
    return Line({QLatin1String(event), N(m.RoomID), m.Deptid, m.FromUser, m.ToUser, N(m.FromUserType),
                 B(m.FromUserIBTeach), m.FromNickName, m.CreateDate, m.Content, m.FontString, m.ImgData,
                 B(m.IsAlone), B(m.IsHistory)});
}

QString Music(const char* event, const TMusicItem& m)
{
    return Line({QLatin1String(event), N(m.RoomID), m.Deptid, N(m.FromUserType), m.FromUser, m.FromNickName,
                 m.FileName, N(m.PlayType), B(m.IsLoop), N(m.Postion)});
}

QString Room(const TRoomItem& r)
{
    // Has no event name of its own; callers splice these 21 fields into their own line after the
    // name.
    return Line({N(r.RoomID),
                 r.Deptid,
                 r.Belong,
                 r.BelongName,
                 r.RoomName,
                 N(r.UserCount),
                 r.CreateTime,
                 r.CreateUser,
                 r.NickName,
                 r.RoomPwd,
                 B(r.NeedPwd),
                 r.Mark,
                 r.AssistantList,
                 r.BackList,
                 r.Notice,
                 r.WorkUser,
                 B(r.IsCreateUserOnline),
                 N(r.SVBeginTime),
                 N(r.SVEndTime),
                 N(r.PVisits),
                 N(r.CType)});
}

} // namespace

TEventRecorder::TEventRecorder(TVrxAppClient& c)
{
    // Lambdas capture a reference to Events, not a copy, so the recorder must stay alive as long
    // as the client can still invoke these handlers.
    auto& e = Events;
    c.SetOnConnect([&e](bool ok) { e << Line({QStringLiteral("Connect"), B(ok)}); });
    c.SetOnDisConnect([&e] { e << QStringLiteral("DisConnect"); });
    c.SetOnLogin([&e](int id) { e << Line({QStringLiteral("Login"), N(id)}); });
    c.SetOnHeartbeat([&e](bool ok) { e << Line({QStringLiteral("Heartbeat"), B(ok)}); });
    c.SetOnCreateRoom([&e](std::unique_ptr<TRoomItem> r, const QString& error) {
        // A missing room is recorded as the single field "null", so a failed create reads
        // "CreateRoom|null|" followed by the error text.
        e << Line({QStringLiteral("CreateRoom"), r ? Room(*r) : QStringLiteral("null"), error});
    });
    c.SetOnEditRoom([&e](const TRoomItem* r, const QString& error) {
        e << Line({QStringLiteral("EditRoom"), r ? Room(*r) : QStringLiteral("null"), error});
    });
    c.SetOnAddRoomItem([&e](std::unique_ptr<TRoomItem> r) {
        // The handler receives ownership of the room, which is freed when the lambda returns; only
        // its text survives in Events.
        e << Line({QStringLiteral("AddRoomItem"), Room(*r)});
    });
    c.SetOnDeleteRoom([&e](const QString& user, bool ok, int room) {
        e << Line({QStringLiteral("DeleteRoom"), user, B(ok), N(room)});
    });
    c.SetOnEnterRoom([&e](std::unique_ptr<TMeInfo> u, const TRoomItem& r, bool ok, const QString& info) {
        // The four user fields come before the room's fields, so a line holds the name, 4 user
        // fields, 21 room fields, ok and info; a null user shrinks the user part to one "null"
        // field.
        const QString user =
            u ? Line({u->UserId, u->NickName, N(u->UserType), N(u->Sex)}) : QStringLiteral("null");
        e << Line({QStringLiteral("EnterRoom"), user, Room(r), B(ok), info});
    });
    c.SetOnExitRoom([&e](int room, int type, int count, const QString& user, const QString& nick) {
        e << Line({QStringLiteral("ExitRoom"), N(room), N(type), N(count), user, nick});
    });
    c.SetOnAddRoomUserItem([&e](int room, bool ok, const QString& list) {
        e << Line({QStringLiteral("AddRoomUserItem"), N(room), B(ok), list});
    });
    c.SetOnSetAssistant([&e](int room, const QString& user, const QString& dept) {
        e << Line({QStringLiteral("SetAssistant"), N(room), user, dept});
    });
    c.SetOnKickUser([&e](int room, const QString& user, const QString& dept) {
        e << Line({QStringLiteral("KickUser"), N(room), user, dept});
    });
    c.SetOnChageBackList([&e](int room, const QString& list, const QString& dept) {
        e << Line({QStringLiteral("ChageBackList"), N(room), list, dept});
    });
    c.SetOnChageAssistant([&e](int room, const QString& list, const QString& dept) {
        e << Line({QStringLiteral("ChageAssistant"), N(room), list, dept});
    });
    c.SetOnGetBox([&e](int room, bool ok, const QString& date) {
        e << Line({QStringLiteral("GetBox"), N(room), B(ok), date});
    });
    c.SetOnRecMes([&e](const TMessageItem& m) { e << Message("RecMes", m); });
    c.SetOnRecImSendMes([&e](const TMessageItem& m) { e << Message("RecImSendMes", m); });
    c.SetOnRecCmd([&e](const TOrderItem& o) {
        e << Line({QStringLiteral("RecCmd"), N(o.RoomID), o.Deptid, o.FromUser, o.CreateDate, o.Content,
                   o.FontString, o.HideString, B(o.IsHistory), N(o.Flag)});
    });
    c.SetOnRecNotice([&e](int room, int type, const QString& content) {
        e << Line({QStringLiteral("RecNotice"), N(room), N(type), content});
    });
    c.SetOnImageUploadEnd([&e](int room, const QString& md5) {
        e << Line({QStringLiteral("ImageUploadEnd"), N(room), md5});
    });
    c.SetOnIMImageUploadEnd([&e](const QString& from, const QString& to, const QString& md5) {
        e << Line({QStringLiteral("IMImageUploadEnd"), from, to, md5});
    });
    c.SetOnRecPhoneMes([&e](const TPhoneMesItem& p) {
        e << Line({QStringLiteral("RecPhoneMes"), B(p.IsSendOk), N(p.SMSCount)});
    });
    c.SetOnPhoneSendMes([&e](const TPhoneMesItem& p) {
        e << Line({QStringLiteral("PhoneSendMes"), p.FromUser, p.FromNickName, p.Content, p.PhoneNum});
    });
    c.SetOnImFriendList([&e](const QString& list) { e << Line({QStringLiteral("ImFriendList"), list}); });
    c.SetOnUserState([&e](int type, int online, const QString& user, const QString& nick, bool isOnline) {
        e << Line({QStringLiteral("UserState"), N(type), N(online), user, nick, B(isOnline)});
    });
    c.SetOnDisConnectUser([&e](const QString& reason) {
        e << Line({QStringLiteral("DisConnectUser"), reason});
    });
    c.SetOnDecreaseCmsCount([&e] { e << QStringLiteral("DecreaseCmsCount"); });
    // Captures this and the client rather than Events so it can store GetFriendCount() as seen
    // inside the callback, letting a test check whether the client had already changed its friend
    // list when it notified.
    c.SetOnAddUserToImUserList([this, &c](TMeInfo& u) {
        FriendCountInHandler = c.GetFriendCount();
        Events << Line({QStringLiteral("AddUserToImUserList"), u.UserId, u.Deptid, u.NickName, N(u.Sex),
                        N(u.UserType), u.PhoneNum, B(u.IsOnline)});
    });
    c.SetOnGetCmdCmsFailed([&e](const QString& text) {
        e << Line({QStringLiteral("GetCmdCmsFailed"), text});
    });
    c.SetOnGetFileList([&e](bool ok, const QString& list) {
        e << Line({QStringLiteral("GetFileList"), B(ok), list});
    });
    c.SetOnAddFileShare([&e](bool ok, int id) { e << Line({QStringLiteral("AddFileShare"), B(ok), N(id)}); });
    c.SetOnEditFileShare([&e](bool ok, const QString& info) {
        e << Line({QStringLiteral("EditFileShare"), B(ok), info});
    });
    c.SetOnDelFileShare([&e](bool ok, int id) { e << Line({QStringLiteral("DelFileShare"), B(ok), N(id)}); });
    c.SetOnFileUpEnd([&e](int id) { e << Line({QStringLiteral("FileUpEnd"), N(id)}); });
    c.SetOnMusicPlay([&e](const TMusicItem& m) { e << Music("MusicPlay", m); });
    c.SetOnMusicPositon([&e](const TMusicItem& m) { e << Music("MusicPositon", m); });
    c.SetOnGetSeconds([&e](const QString& sec) { e << Line({QStringLiteral("GetSeconds"), sec}); });
}

QStringList TEventRecorder::Matching(const QString& prefix) const
{
    QStringList found;
    // A plain prefix test, oldest line first: "DisConnect" also matches "DisConnectUser|..."
    // lines, so pick a prefix that no other event name starts with.
    for (const QString& line : Events)
        if (line.startsWith(prefix))
            found.append(line);
    return found;
}

QString TEventRecorder::WaitFor(const QString& prefix, int timeoutMs) const
{
    (void)QTest::qWaitFor([this, &prefix] { return !Matching(prefix).isEmpty(); }, timeoutMs);
    const QStringList found = Matching(prefix);
    return found.isEmpty() ? QString() : found.first();
}
