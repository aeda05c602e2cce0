// Room messages, trading instructions, notices, one-to-one messages and
// phone messages.
#include "TChatServer.h"

#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"

#include <QDateTime>
#include <QRegularExpression>

namespace {

// Types 2, 4 and 5 are limited to one room and need a room manager; types 3 and 99 go to every
// online connection; any other value is ignored.
enum TNoticeType
{
    RoomNotice = 2,
    SystemAnnouncement = 3,
    RoomNoticeAlso = 4,
    InstructionNotice = 5,
    SystemNotification = 99
};

// Phone numbers as people type them: digits, an optional leading "+".
bool IsPhoneNumber(const QString& text)
{
    // "+12345" passes, "1234" is too short, and "123-456" fails on the dash.
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9]{5,20}$"));
    return pattern.match(text).hasMatch();
}

QString PlainText(QString html)
{
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    // Tags are removed and non-breaking spaces turned into spaces before the spacing is collapsed,
    // so "<b>Buy</b>&nbsp;&nbsp;now" becomes "Buy now".
    return html.remove(tags).replace(QLatin1String("&nbsp;"), QLatin1String(" ")).simplified();
}

} // namespace

void TChatServer::WriteRoomItem(TJsonWriter& w, const THistoryRecord& m, const QString& deptId,
                                bool isHistory)
{
    // Kind 1 is an instruction from HandleRoomCommand: it carries hidestr and flag, but no
    // addressee, sender type or image.
    if (m.Kind == 1) {
        w.AddInt("roomid", m.RoomID)
            .AddText("deptid", deptId)
            .AddText("fromuser", m.FromUser)
            .AddText("createdate", m.CreateDate)
            .AddText("content", m.Content)
            .AddText("font", m.Font)
            .AddText("hidestr", m.HideStr)
            .AddBool("Ishistory", isHistory)
            .AddInt("flag", m.Flag);
        return;
    }
    w.AddInt("roomid", m.RoomID)
        .AddText("deptid", deptId)
        .AddText("fromuser", m.FromUser)
        .AddText("touser", m.ToUser)
        .AddInt("fromusertype", m.FromUserType)
        .AddBool("fromuseribteach", m.FromIBTeach)
        .AddText("fromnickname", m.FromNickName)
        .AddText("createdate", m.CreateDate)
        .AddText("content", m.Content)
        .AddText("font", m.Font)
        .AddText("imgdata", m.ImgData)
        .AddBool("isalone", m.IsAlone)
        .AddBool("Ishistory", isHistory);
}

void TChatServer::HandleRoomMessage(TServerConnection& c, const TJsonObject& o)
{
    TRoomState* room = LoadRoom(int(o.Int("roomid")));
    if (!room || !IsMember(*room, c))
        return;
    const TAccount& me = c.Session().Account;
    THistoryRecord m;
    m.Kind = 0;
    m.RoomID = room->Record.RoomID;
    // Every sender field comes from the session, never from the request.
    m.FromUser = me.OperID;
    m.FromUserType = me.Type;
    m.FromNickName = me.OperName;
    m.FromIBTeach = me.IBTeach;
    m.IsAlone = o.Bool("isalone");
    m.ToUser = o.Text("touser").trimmed();
    m.Content = o.Text("content");
    m.Font = o.Text("font");
    m.ImgData = o.Text("imgdata");
    m.CreateDate = TServerStore::NowText();
    TServerConnection* addressee = nullptr;
    if (m.IsAlone) {
        addressee = OnlineConnection(m.ToUser);
        // A private message is dropped, and not stored, unless its addressee is online and in the
        // room.
        if (!addressee || !IsMember(*room, *addressee))
            return; // a private message goes to someone in the room or nowhere
    }
    // The message is queued to history before it is delivered, private messages included.
    FStore.QueueHistory(m);
    TJsonWriter w;
    WriteRoomItem(w, m, room->Record.DeptID, false);
    const QByteArray packet = Packet(PC_RoomMessage, w);
    if (addressee) {
        Deliver(c, packet);
        // The sender gets a copy of a private message; a message to oneself is delivered once.
        if (addressee != &c)
            Deliver(*addressee, packet);
        return;
    }
    DeliverToRoom(*room, packet);
}

void TChatServer::HandleRoomCommand(TServerConnection& c, const TJsonObject& o)
{
    TRoomState* room = LoadRoom(int(o.Int("roomid")));
    const TAccount& me = c.Session().Account;
    // The sender must be both a member and a manager of the room.
    if (!room || !IsMember(*room, c) || !IsRoomManager(me, room->Record))
        return;
    THistoryRecord m;
    m.Kind = 1;
    m.RoomID = room->Record.RoomID;
    m.FromUser = me.OperID;
    m.FromUserType = me.Type;
    m.FromNickName = me.OperName;
    m.Content = o.Text("content");
    m.Font = o.Text("font");
    m.HideStr = o.Text("hidestr");
    // Rooms with a box keep their instructions for subscribers; others see them as a gift.
    m.Flag = FStore.RoomHasBox(m.RoomID) ? 1 : 0;
    m.CreateDate = TServerStore::NowText();
    FStore.QueueHistory(m);
    TJsonWriter w;
    WriteRoomItem(w, m, room->Record.DeptID, false);
    DeliverToRoom(*room, Packet(PC_RoomCommand, w));
    // Only senders of type 2 also send the instruction to phone subscribers.
    if (me.Type == 2)
        SendInstructionByPhone(c, m.Content);
}

void TChatServer::SendInstructionByPhone(TServerConnection& c, const QString& content)
{
    // Not const, because the remaining message count is written back.
    TAccount& me = c.Session().Account;
    const QStringList mobiles = FStore.SubscriberMobiles(me.OperID);
    if (mobiles.isEmpty())
        return;
    // For example, a sender "Li" with content "<p>Buy</p>" produces "Li：Buy"; the cleaned content
    // is cut to 300 characters.
    const QString text = me.OperName + QStringLiteral("：") + PlainText(content).left(300);
    const std::optional<int> left =
        FStore.QueuePhoneMessages(me.OperID, mobiles, text, false, QString(), QDateTime::currentDateTime());
    // Nothing was queued, so the count stays and the client is not told.
    if (!left)
        return;
    me.SmsNum = *left;
    const QByteArray used = Packet(PC_DecreaseCmsCount, TJsonWriter());
    // One decrement packet per mobile, all reusing the same bytes: three subscribers mean three
    // packets.
    for (qsizetype i = 0; i < mobiles.size(); ++i)
        Deliver(c, used);
}

void TChatServer::HandleNotice(TServerConnection& c, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    const int type = int(o.Int("noticetype"));
    const int roomId = int(o.Int("roomid"));
    const QString content = o.Text("content");
    // The packet is built once, before the rights checks, and reused for whichever audience is
    // chosen.
    const QByteArray packet =
        Packet(PC_Notice,
               TJsonWriter().AddInt("noticetype", type).AddText("content", content).AddInt("roomid", roomId));
    switch (type) {
    case RoomNotice:
    case RoomNoticeAlso:
    case InstructionNotice: {
        TRoomState* room = LoadRoom(roomId);
        if (!room || !IsRoomManager(me, room->Record))
            return;
        // Only type 2 replaces the stored room notice; types 4 and 5 are just relayed.
        if (type == RoomNotice) {
            room->Record.Notice = content;
            FStore.SetRoomNotice(roomId, content);
        }
        DeliverToRoom(*room, packet);
        return;
    }
    case SystemAnnouncement:
        // Type 3 needs staff, and type 99 accepts staff or administrators; both then go to every
        // online connection, the sender's included.
        if (!me.IsStaff())
            return;
        break;
    case SystemNotification:
        if (!me.IsStaffOrAdmin())
            return;
        break;
    default:
        return;
    }
    for (const TConnectionPtr& other : std::as_const(FOnline))
        Deliver(*other, packet);
}

void TChatServer::HandleImageUploadEnd(TServerConnection& c, const TJsonObject& o)
{
    TRoomState* room = LoadRoom(int(o.Int("roomid")));
    if (!room || !IsMember(*room, c))
        return;
    DeliverToRoom(*room, Packet(PC_ImageUploadEnd, TJsonWriter()
                                                       .AddText("md5filename", o.Text("md5filename"))
                                                       .AddInt("roomid", room->Record.RoomID)));
}

void TChatServer::HandleImMessage(TServerConnection& c, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    const QString to = o.Text("touser").trimmed();
    // An empty addressee, or one the sender cannot reach, is dropped without an answer.
    if (to.isEmpty() || !CanReach(c.Session(), to))
        return;
    const QByteArray packet = Packet(PC_ImMessage, TJsonWriter()
                                                       .AddText("fromuser", me.OperID)
                                                       .AddText("touser", to)
                                                       .AddInt("fromusertype", me.Type)
                                                       .AddText("fromnickname", me.OperName)
                                                       .AddText("createdate", TServerStore::NowText())
                                                       .AddText("content", o.Text("content"))
                                                       .AddText("font", o.Text("font"))
                                                       .AddText("imgdata", o.Text("imgdata")));
    // Nothing is stored for an addressee who is offline; the sender always gets the echo, and only
    // once when writing to themself.
    if (TServerConnection* addressee = OnlineConnection(to); addressee && addressee != &c)
        Deliver(*addressee, packet);
    Deliver(c, packet);
}

void TChatServer::HandleImImageUploadEnd(TServerConnection& c, const TJsonObject& o)
{
    const QString to = o.Text("touserid").trimmed();
    TServerConnection* addressee = OnlineConnection(to);
    if (!addressee || !CanReach(c.Session(), to))
        return;
    // touserid is taken from the addressee's account, so it carries the stored spelling rather
    // than the typed one.
    Send(*addressee, PC_ImImageUploadEnd,
         TJsonWriter()
             .AddText("touserid", addressee->Session().Account.OperID)
             .AddText("md5filename", o.Text("md5filename"))
             .AddText("fromuserid", c.Session().Account.OperID));
}

void TChatServer::HandlePhoneMessage(TServerConnection& c, const TJsonObject& o)
{
    TAccount& me = c.Session().Account;
    QStringList mobiles;
    const QStringList typed =
        o.Text("touserlist").split(QRegularExpression(QStringLiteral("[,;，；\\s]+")), Qt::SkipEmptyParts);
    for (const QString& number : typed)
        if (IsPhoneNumber(number) && !mobiles.contains(number))
            mobiles.append(number);
    const QString content = o.Text("content").left(500);
    std::optional<int> left;
    // Any invalid or repeated entry makes mobiles shorter than typed, and the whole request is
    // refused: "123456,123456" gives 2 typed but 1 kept. Empty content is refused too.
    if (!mobiles.isEmpty() && mobiles.size() == typed.size() && !content.trimmed().isEmpty())
        left = FStore.QueuePhoneMessages(me.OperID, mobiles, content, o.Bool("isontime"), o.Text("senddate"),
                                         QDateTime::currentDateTime());
    if (left)
        me.SmsNum = *left;
    // On failure smscount reports the unchanged count.
    Send(c, PC_PhoneMessage, TJsonWriter().AddInt("smscount", me.SmsNum).AddBool("ok", left.has_value()));
}

void TChatServer::HandleGetCmdCms(TServerConnection& c, const TJsonObject& o)
{
    const QString expert = o.Text("expertid").trimmed();
    const bool subscribe = o.Bool("isgetcms");
    // An empty expert id or a failed store update is answered with ok false.
    if (expert.isEmpty() ||
        !FStore.SetInstructionSubscription(expert, c.Session().Account.OperID, subscribe)) {
        Send(c, PC_GetCmdCms, TJsonWriter().AddBool("ok", false));
        return;
    }
    Send(c, PC_GetCmdCms,
         TJsonWriter().AddBool("ok", true).AddText("expertid", expert).AddBool("isgetcms", subscribe));
}

void TChatServer::RelayPhoneReplies()
{
    for (const TInboxRecord& reply : FStore.PendingInbox()) {
        TServerConnection* addressee = OnlineConnection(reply.ToUser);
        // The reply stays pending and is tried again on a later pass.
        if (!addressee)
            continue; // kept until its addressee is online
        // Replies from an unknown mobile show the number as the nickname and an empty fromuser.
        const std::optional<TFriendRecord> sender = FStore.AccountByMobile(reply.FromMobile);
        Send(*addressee, PC_PhoneReply,
             TJsonWriter()
                 .AddText("fromuser", sender ? sender->OperID : QString())
                 .AddText("fromnickname", sender ? sender->OperName : reply.FromMobile)
                 .AddText("content", reply.Content)
                 .AddText("phonenum", reply.FromMobile));
        // A reply is marked relayed only after it has been handed to Send.
        FStore.MarkInboxRelayed(reply.ID);
    }
}
