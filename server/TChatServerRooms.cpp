// Rooms: the list, creating, editing, deleting, entering and leaving, member
// lists, and the box check.
#include "TChatServer.h"

#include "MemberList.h"
#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"

#include <QDateTime>

namespace {

// Local wall-clock seconds since 1970-01-01 of a stored date-time, as the
// clients read course times.
quint32 WallSeconds(const QString& dateText)
{
    // Only text in exactly this layout parses. Empty or differently shaped text gives an invalid
    // date and so 0, which the room list sends as its unset course time.
    const QDateTime time = QDateTime::fromString(dateText, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!time.isValid())
        return 0;
    // The epoch is local midnight, built the same way as the compared value, so the zone offset is
    // not counted. For example, "1970-01-02 00:00:00" gives 86400. Times at or before the epoch
    // clamp to 0.
    static const QDateTime epoch(QDate(1970, 1, 1), QTime(0, 0));
    const qint64 seconds = epoch.secsTo(QDateTime(time.date(), time.time()));
    return seconds > 0 ? quint32(seconds) : 0;
}

// Every trailing '|' is chopped before trimming. So "abc||" becomes "abc", and " abc|" becomes
// "abc".
QString WithoutSeparator(QString userId)
{
    while (userId.endsWith(QLatin1Char('|')))
        userId.chop(1);
    return userId.trimmed();
}

// Returns the text before the first comma, trimmed. "A01, B02" gives "A01"; text without a comma
// is returned whole, trimmed.
QString FirstEntry(const QString& commaList)
{
    return commaList.section(QLatin1Char(','), 0, 0).trimmed();
}

} // namespace

// Rooms are cached in FRooms on first use, and a cached entry is returned without asking the store
// again. A room the store does not know gives null and is not cached. HandleDeleteRoom erases
// entries, so pointers from here must not outlive a deletion.
TRoomState* TChatServer::LoadRoom(int roomId)
{
    auto it = FRooms.find(roomId);
    if (it != FRooms.end())
        return &it->second;
    std::optional<TRoomRecord> record = FStore.Room(roomId);
    if (!record)
        return nullptr;
    // operator[] creates the entry with an empty member list. Only the record is filled from the
    // store.
    TRoomState& state = FRooms[roomId];
    state.Record = *record;
    return &state;
}

// Administrators see every room. Everyone else sees only rooms whose DeptID exactly matches their
// own.
bool TChatServer::CanSeeRoom(const TAccount& account, const TRoomRecord& room) const
{
    return account.IsAdmin() || room.DeptID == account.DeptID;
}

// Checked in order. Administrators manage every room, and staff manage exactly the rooms of their
// own department. Anyone else manages a room only as its creator (case-insensitive OperID) or when
// listed in AssistantList.
bool TChatServer::IsRoomManager(const TAccount& account, const TRoomRecord& room) const
{
    if (account.IsAdmin())
        return true;
    if (account.IsStaff())
        return room.DeptID == account.DeptID;
    return account.OperID.compare(room.UserID, Qt::CaseInsensitive) == 0 ||
           IsInMemberList(account.OperID, room.AssistantList);
}

// Membership is by connection identity, not by account, so two connections of one account count as
// two members.
bool TChatServer::IsMember(const TRoomState& room, const TServerConnection& c) const
{
    for (const TConnectionPtr& member : room.Members)
        if (member.get() == &c)
            return true;
    return false;
}

// usercount is the live member count, and isonline tells whether the creator has a connection now.
// needpwd is sent to every reader even when roompwd is blanked, so clients know to ask for a
// password.
void TChatServer::WriteRoom(TJsonWriter& w, const TRoomState& room, const TAccount& reader)
{
    const TRoomRecord& r = room.Record;
    // The password itself goes only to those who may edit the room.
    const bool mayKnowPassword = IsRoomManager(reader, r);
    w.AddInt("roomid", r.RoomID)
        .AddInt("ctype", r.CType)
        .AddText("roomname", r.RoomName)
        .AddInt("usercount", qint64(room.Members.size()))
        .AddText("createtime", r.CreateTime)
        .AddText("createuser", r.UserID)
        .AddText("nickname", r.CreatorNickName)
        .AddBool("needpwd", !r.RoomPwd.isEmpty())
        .AddText("roompwd", mayKnowPassword ? r.RoomPwd : QString())
        .AddText("roommark", r.RoomMark)
        .AddText("roomdeptid", r.DeptID)
        .AddText("belong", r.Belong)
        .AddText("belongname", r.BelongName)
        .AddText("backlist", r.BackList)
        .AddText("assistantlist", r.AssistantList)
        .AddBool("isonline", OnlineConnection(r.UserID) != nullptr)
        .AddInt("svbegintime", WallSeconds(r.SDate))
        .AddInt("svendtime", WallSeconds(r.EDate))
        .AddInt("pvisits", r.PVisits);
}

// Only announced connections (set by HandleConnect) that can see the room receive the packet.
// packetFor is called once per receiver, so content may differ by reader, as the password does in
// HandleEditRoom.
void TChatServer::SendToRoomViewers(const TRoomRecord& room,
                                    const std::function<QByteArray(const TAccount&)>& packetFor)
{
    for (const TConnectionPtr& other : std::as_const(FOnline)) {
        const TSession& s = other->Session();
        if (s.Announced && CanSeeRoom(s.Account, room))
            Deliver(*other, packetFor(s.Account));
    }
}

void TChatServer::DeliverToRoom(const TRoomState& room, const QByteArray& packet)
{
    for (const TConnectionPtr& member : room.Members)
        Deliver(*member, packet);
}

// The session is marked announced before anything is sent, so later room broadcasts include this
// connection. The room list then goes out as one JSON array.
void TChatServer::HandleConnect(TServerConnection& c)
{
    TSession& session = c.Session();
    session.Announced = true;
    Send(c, PC_Connect, TJsonWriter().AddBool("ok", true));
    QString rooms;
    for (const TRoomRecord& record : FStore.RoomsFor(session.Account)) {
        TRoomState* room = LoadRoom(record.RoomID);
        if (!room)
            continue;
        // The cached entry keeps its members but takes the row just read, so edits made in the
        // store since the room was cached show up in the list.
        room->Record = record; // the table may have been edited meanwhile
        TJsonWriter w;
        WriteRoom(w, *room, session.Account);
        if (!rooms.isEmpty())
            rooms += QLatin1Char(',');
        rooms += w.Text();
    }
    // AddRaw inserts the joined objects as-is. With no rooms, the array is "[]".
    Send(c, PC_RoomList, TJsonWriter().AddRaw("roomlist", QLatin1Char('[') + rooms + QLatin1Char(']')));
}

void TChatServer::HandleCreateRoom(TServerConnection& c, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    auto refuse = [this, &c](const QString& why) {
        Send(c, PC_CreateRoom, TJsonWriter().AddBool("ok", false).AddText("errorinfo", why));
    };
    TRoomRecord r;
    r.RoomName = o.Text("roomname").trimmed();
    r.RoomPwd = o.Text("roompwd");
    r.RoomMark = o.Text("roommark");
    r.Notice = o.Text("roomnotice");
    r.Belong = o.Text("belong");
    r.CType = int(o.Int("ctype"));
    r.UserID = o.Text("userid").trimmed();
    // Only administrators choose the department. Everyone else's room lands in their own
    // department, whatever deptid says.
    r.DeptID = me.IsAdmin() ? o.Text("deptid").trimmed() : me.DeptID;
    r.CreateTime = TServerStore::NowText();
    if (r.UserID.isEmpty())
        r.UserID = me.OperID;
    const bool forSelf = r.UserID.compare(me.OperID, Qt::CaseInsensitive) == 0;
    // Staff and administrators may create a room for any expert, while Type 2 accounts may create
    // only for themselves and all other types are refused. The permission check comes before the
    // name and account checks.
    if (!(me.IsStaffOrAdmin() || (me.Type == 2 && forSelf))) {
        refuse(QStringLiteral("您没有创建专家课堂的权限！"));
        return;
    }
    if (r.RoomName.isEmpty()) {
        refuse(QStringLiteral("专家课堂名称不能为空！"));
        return;
    }
    const std::optional<TAccount> creator = FStore.FindAccount(r.UserID);
    if (!creator) {
        refuse(QStringLiteral("课堂专家账号不存在！"));
        return;
    }
    // The stored account spelling replaces the requested userid, so "ABC" typed for account "abc"
    // is saved as "abc".
    r.UserID = creator->OperID;
    r.CreatorNickName = creator->OperName;
    r.BelongName = FStore.Belong(r.Belong).first;
    // A non-positive id from the store counts as failure, and nothing is cached then.
    r.RoomID = FStore.CreateRoom(r);
    if (r.RoomID <= 0) {
        refuse(QStringLiteral("创建专家课堂失败，请稍后再试！"));
        return;
    }
    FRooms[r.RoomID].Record = r;
    const QString workUser = me.OperID;
    // The record is captured by value, and every viewer gets the same packet. workuser is the
    // requester, who may differ from the creator in userid.
    auto packetFor = [this, r, workUser](const TAccount&) {
        return Packet(PC_CreateRoom, TJsonWriter()
                                         .AddBool("ok", true)
                                         .AddInt("roomid", r.RoomID)
                                         .AddText("belong", r.Belong)
                                         .AddText("belongname", r.BelongName)
                                         .AddInt("ctype", r.CType)
                                         .AddText("roomname", r.RoomName)
                                         .AddText("createtime", r.CreateTime)
                                         .AddText("userid", r.UserID)
                                         .AddText("nickname", r.CreatorNickName)
                                         .AddBool("needpwd", !r.RoomPwd.isEmpty())
                                         .AddText("roommark", r.RoomMark)
                                         .AddText("roomnotice", r.Notice)
                                         .AddText("roomdeptid", r.DeptID)
                                         .AddText("workuser", workUser));
    };
    SendToRoomViewers(r, packetFor);
    // The broadcast skips an unannounced requester, so this sends the reply to them directly. It
    // also covers a requester who cannot see the new room.
    if (!c.Session().Announced || !CanSeeRoom(me, r))
        Deliver(c, packetFor(me));
}

void TChatServer::HandleEditRoom(TServerConnection& c, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    TRoomState* room = LoadRoom(int(o.Int("roomid")));
    // Assistants pass IsRoomManager but are still refused unless they are staff, administrators or
    // the creator. A missing room gets the same permission message.
    if (!room || !CanSeeRoom(me, room->Record) || !IsRoomManager(me, room->Record) ||
        (!me.IsStaffOrAdmin() && me.OperID.compare(room->Record.UserID, Qt::CaseInsensitive) != 0)) {
        Send(c, PC_EditRoom,
             TJsonWriter()
                 .AddBool("ok", false)
                 .AddText("errorinfo", QStringLiteral("您没有修改该专家课堂的权限！")));
        return;
    }
    // Edits go to a copy, so a failed UpdateRoom leaves the cached record untouched.
    TRoomRecord r = room->Record;
    const QString name = o.Text("roomname").trimmed();
    // Only the name keeps its old value when sent empty. Password, mark, belong and ctype are
    // always replaced, so an edit without roompwd clears the password.
    if (!name.isEmpty())
        r.RoomName = name;
    r.RoomPwd = o.Text("roompwd");
    r.RoomMark = o.Text("roommark");
    r.Belong = o.Text("belong");
    r.CType = int(o.Int("ctype"));
    if (me.IsStaffOrAdmin()) {
        // Staff may hand a room to another expert; only administrators move it between departments.
        if (const std::optional<TAccount> creator = FStore.FindAccount(o.Text("createuser").trimmed())) {
            r.UserID = creator->OperID;
            r.CreatorNickName = creator->OperName;
        }
        const QString dept = o.Text("deptid").trimmed();
        if (me.IsAdmin() && !dept.isEmpty())
            r.DeptID = dept;
    }
    r.BelongName = FStore.Belong(r.Belong).first;
    if (!FStore.UpdateRoom(r)) {
        Send(c, PC_EditRoom,
             TJsonWriter().AddBool("ok", false).AddText("errorinfo", QStringLiteral("修改专家课堂失败！")));
        return;
    }
    room->Record = r;
    // Each viewer's password field depends on whether that viewer manages the room under the
    // updated record.
    SendToRoomViewers(r, [this, r, room](const TAccount& reader) {
        return Packet(PC_EditRoom, TJsonWriter()
                                       .AddBool("ok", true)
                                       .AddInt("roomid", r.RoomID)
                                       .AddText("belong", r.Belong)
                                       .AddText("belongname", r.BelongName)
                                       .AddInt("ctype", r.CType)
                                       .AddText("roomname", r.RoomName)
                                       .AddBool("needpwd", !r.RoomPwd.isEmpty())
                                       .AddText("roompwd", IsRoomManager(reader, r) ? r.RoomPwd : QString())
                                       .AddText("roommark", r.RoomMark));
    });
    // An unannounced requester would get nothing from the broadcast, so it gets a short
    // acknowledgement instead.
    if (!c.Session().Announced)
        Send(c, PC_EditRoom, TJsonWriter().AddBool("ok", true).AddInt("roomid", r.RoomID));
}

void TChatServer::HandleDeleteRoom(TServerConnection& c, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    const int roomId = int(o.Int("roomid"));
    TRoomState* room = LoadRoom(roomId);
    // Deletion needs both staff-or-admin rights and management of the room, so creators and
    // assistants without staff rights cannot delete. Short-circuiting means the store is only
    // asked when allowed, and a store failure gets the same refusal.
    const bool allowed = room && me.IsStaffOrAdmin() && IsRoomManager(me, room->Record);
    if (!allowed || !FStore.DeleteRoom(roomId)) {
        Send(c, PC_DeleteRoom,
             TJsonWriter().AddBool("ok", false).AddInt("roomid", roomId).AddText("userid", me.OperID));
        return;
    }
    // The record is copied because erasing the FRooms entry leaves room dangling.
    const TRoomRecord record = room->Record;
    // Members' sessions drop the room but get no exit packet. They learn of the deletion only from
    // the broadcast, and only if they can see the room.
    for (const TConnectionPtr& member : room->Members)
        member->Session().Rooms.remove(roomId);
    FRooms.erase(roomId);
    const QByteArray packet =
        Packet(PC_DeleteRoom,
               TJsonWriter().AddBool("ok", true).AddInt("roomid", roomId).AddText("userid", me.OperID));
    SendToRoomViewers(record, [&packet](const TAccount&) { return packet; });
    if (!c.Session().Announced)
        Deliver(c, packet);
}

void TChatServer::HandleEnterRoom(TServerConnection& c, const TJsonObject& o)
{
    TSession& session = c.Session();
    const TAccount& me = session.Account;
    const int roomId = int(o.Int("roomid"));
    auto refuse = [this, &c, roomId](const QString& why) {
        Send(c, PC_EnterRoom,
             TJsonWriter().AddBool("ok", false).AddInt("roomid", roomId).AddText("info", why));
    };
    TRoomState* room = LoadRoom(roomId);
    // A room the user cannot see is reported as not existing, the same as a missing one.
    if (!room || !CanSeeRoom(me, room->Record)) {
        refuse(QStringLiteral("该专家课堂不存在！"));
        return;
    }
    const TRoomRecord& r = room->Record;
    if (!me.IsStaffOrAdmin() && IsInMemberList(me.OperID, r.BackList)) {
        refuse(QStringLiteral("您已经被加入该专家课堂的黑名单了！"));
        return;
    }
    // The password is waived when the room has none or the user is staff or admin. It is also
    // waived for Type 2 users who manage the room, and for Type 1 or 4 users with IBTeach when
    // Belong is "0000" or equals their first BID entry. For example, BID "A01,B02" enters a room
    // with Belong "A01" freely.
    bool free = r.RoomPwd.isEmpty() || me.IsStaffOrAdmin();
    if (me.Type == 2)
        free = free || IsRoomManager(me, r);
    if (me.Type == 1 || me.Type == 4)
        free = free || (me.IBTeach && (FirstEntry(me.BID) == r.Belong || r.Belong == QLatin1String("0000")));
    if (!free && o.Text("roompwd") != r.RoomPwd) {
        refuse(QStringLiteral("专家课堂密码错误！"));
        return;
    }
    // Re-entering neither adds a duplicate member nor counts a visit. The entered packet, member
    // list and history are still sent again.
    if (!IsMember(*room, c)) {
        room->Members.push_back(Shared(c));
        session.Rooms.insert(roomId);
        room->Record.PVisits += 1;
        FStore.AddRoomVisit(roomId);
    }
    const QByteArray entered =
        Packet(PC_EnterRoom, TJsonWriter()
                                 .AddBool("ok", true)
                                 .AddText("userid", me.OperID)
                                 .AddText("username", me.OperName)
                                 .AddInt("usertype", me.Type)
                                 .AddInt("sex", me.Sex)
                                 .AddInt("roomid", roomId)
                                 .AddText("roomdeptid", r.DeptID)
                                 .AddText("belong", r.Belong)
                                 .AddText("createuser", r.UserID)
                                 .AddText("assistantlist", r.AssistantList)
                                 .AddText("backlist", r.BackList)
                                 .AddText("notice", r.Notice)
                                 .AddBool("isonline", OnlineConnection(r.UserID) != nullptr)
                                 .AddInt("usercount", qint64(room->Members.size()))
                                 .AddInt("pvisits", r.PVisits)
                                 .AddText("info", QStringLiteral("进入专家课堂成功！")));
    // Every member, including the newcomer, gets the entered packet, and its usercount already
    // counts the newcomer.
    DeliverToRoom(*room, entered);

    QString users;
    for (const TConnectionPtr& member : room->Members) {
        const TAccount& a = member->Session().Account;
        if (!users.isEmpty())
            users += QLatin1Char(',');
        users += TJsonWriter()
                     .AddText("userid", a.OperID)
                     .AddInt("usertype", a.Type)
                     .AddInt("sex", a.Sex)
                     .AddText("username", a.OperName)
                     .Text();
    }
    // Here the user list travels as escaped JSON text inside "data", unlike the raw array in
    // HandleConnect.
    Send(c, PC_RoomUserList,
         TJsonWriter()
             .AddBool("ok", true)
             .AddInt("roomid", roomId)
             .AddText("data",
                      TJsonWriter().AddRaw("userlist", QLatin1Char('[') + users + QLatin1Char(']')).Text()));

    // Only the entrant gets history, up to HistoryCount items. Kind 1 goes out as a room command,
    // and every other kind as a room message.
    for (const THistoryRecord& item : FStore.RoomHistory(roomId, FConfig.HistoryCount)) {
        TJsonWriter w;
        WriteRoomItem(w, item, r.DeptID, true);
        Send(c, item.Kind == 1 ? PC_RoomCommand : PC_RoomMessage, w);
    }
}

void TChatServer::HandleExitRoom(TServerConnection& c, const TJsonObject& o)
{
    // A request for a room the connection is not in is silently ignored.
    if (TRoomState* room = LoadRoom(int(o.Int("roomid"))); room && IsMember(*room, c))
        LeaveRoom(c, *room);
}

void TChatServer::LeaveRoom(TServerConnection& c, TRoomState& room)
{
    auto& members = room.Members;
    const auto it =
        std::find_if(members.begin(), members.end(), [&c](const TConnectionPtr& m) { return m.get() == &c; });
    if (it == members.end())
        return;
    // The copied shared pointer keeps the connection alive even if the member list held its last
    // reference.
    TConnectionPtr leaving = *it;
    members.erase(it);
    c.Session().Rooms.remove(room.Record.RoomID);
    const TAccount& a = c.Session().Account;
    const QByteArray packet = Packet(PC_ExitRoom, TJsonWriter()
                                                      .AddInt("usertype", a.Type)
                                                      .AddInt("usercount", qint64(members.size()))
                                                      .AddText("userid", a.OperID)
                                                      .AddText("nickname", a.OperName)
                                                      .AddInt("roomid", room.Record.RoomID));
    // Remaining members get the packet, with usercount already reduced. The leaver gets it too
    // while their connection is still open.
    DeliverToRoom(room, packet);
    if (c.IsOpen())
        Deliver(c, packet);
}

void TChatServer::HandleMemberChange(TServerConnection& c, int code, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    TRoomState* room = LoadRoom(int(o.Int("roomid")));
    if (!room || !IsRoomManager(me, room->Record))
        return;
    TRoomRecord& r = room->Record;
    // A target may arrive with trailing '|' separators; the outgoing packet adds exactly one back.
    const QString target = WithoutSeparator(o.Text("userid"));
    if (target.isEmpty())
        return;
    // Null when the target is offline. The lists are still updated, but nobody is removed from the
    // room.
    TServerConnection* targetConnection = OnlineConnection(target);
    if (code == PC_KickUser) {
        // The room's creator, staff and administrators cannot be put out.
        const bool protectedUser = target.compare(r.UserID, Qt::CaseInsensitive) == 0 ||
                                   (targetConnection && targetConnection->Session().Account.IsStaffOrAdmin());
        if (protectedUser)
            return;
        r.BackList = AddToMemberList(r.BackList, target);
    } else {
        r.AssistantList = AddToMemberList(r.AssistantList, target);
    }
    FStore.SetRoomLists(r.RoomID, r.AssistantList, r.BackList);
    const QByteArray packet = Packet(code, TJsonWriter()
                                               .AddText("userid", target + QLatin1Char('|'))
                                               .AddText("deptid", r.DeptID)
                                               .AddInt("roomid", r.RoomID));
    // The target is notified even from outside the room. A kicked member first receives the kick
    // as a member, and only then is removed by LeaveRoom, which sends the exit to everyone, them
    // included.
    DeliverToRoom(*room, packet);
    if (targetConnection && !IsMember(*room, *targetConnection))
        Deliver(*targetConnection, packet);
    if (code == PC_KickUser && targetConnection && IsMember(*room, *targetConnection))
        LeaveRoom(*targetConnection, *room);
}

void TChatServer::HandleListChange(TServerConnection& c, int code, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    TRoomState* room = LoadRoom(int(o.Int("roomid")));
    if (!room || !IsRoomManager(me, room->Record))
        return;
    TRoomRecord& r = room->Record;
    // Any code other than PC_ChangeBackList edits the assistant list. The client's text replaces
    // the whole list unchecked, and unlike a kick, blacklisting here removes nobody already
    // inside.
    const char* member = code == PC_ChangeBackList ? "backlist" : "assistant";
    const QString list = o.Text(member);
    if (code == PC_ChangeBackList)
        r.BackList = list;
    else
        r.AssistantList = list;
    FStore.SetRoomLists(r.RoomID, r.AssistantList, r.BackList);
    DeliverToRoom(
        *room,
        Packet(code,
               TJsonWriter().AddText(member, list).AddText("deptid", r.DeptID).AddInt("roomid", r.RoomID)));
}

void TChatServer::HandleGetBox(TServerConnection& c, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    const int roomId = int(o.Int("roomid"));
    QString operId = o.Text("operid").trimmed();
    // Only staff may ask about someone else's box.
    if (operId.isEmpty() || !me.IsStaffOrAdmin())
        operId = me.OperID;
    // ok is true exactly when the store returns a non-empty end date for the current time.
    const QString endDate = FStore.BoxEndDate(operId, roomId, QDateTime::currentDateTime());
    Send(c, PC_GetBox,
         TJsonWriter().AddBool("ok", !endDate.isEmpty()).AddText("edate", endDate).AddInt("roomid", roomId));
}
