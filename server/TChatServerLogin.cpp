// Login, friend lists, presence and the account-wide requests.
#include "TChatServer.h"

#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"
#include "TPasswordHash.h"

#include <QDateTime>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QtConcurrent>

Q_DECLARE_LOGGING_CATEGORY(lcServer)

namespace {

// The values sent as errorid in PC_Login answers; LoginOk is sent only by SendLoginAnswer.
enum TLoginError
{
    LoginOk = 0,
    LoginAlreadyOnline = 1,
    LoginTooOld = 4,
    LoginRefused = 5,
    LoginBarred = 6
};

QString RoleOf(const TAccount& account)
{
    // The role label depends only on the IBTeach flag.
    return account.IBTeach ? QStringLiteral("VIP会员") : QStringLiteral("普通会员");
}

} // namespace

void TChatServer::HandleLogin(TServerConnection& c, const TJsonObject& o, int version)
{
    // Old clients are refused before any account lookup or password work.
    if (version < ProtocolVersion) {
        Send(c, PC_Login, TJsonWriter().AddInt("errorid", LoginTooOld));
        return;
    }
    const QString userId = o.Text("userid").trimmed();
    const QString password = o.Text("userpwd");
    // An empty userid skips the lookup and is treated like an unknown account.
    std::optional<TAccount> account = userId.isEmpty() ? std::nullopt : FStore.FindAccount(userId);
    // An unknown account costs as much as a known one, so timing tells nothing.
    static const QString unknownAccountHash = TPasswordHash::Hash(QStringLiteral("no such account"));
    const QString stored = account ? account->PasswordHash : unknownAccountHash;
    // The key derivation takes tens of milliseconds by design: it runs on the
    // thread pool so that the rooms keep talking meanwhile.
    auto* watcher = new QFutureWatcher<bool>(this);
    // The connection may close while the hash runs; lock then returns null, and the result is
    // discarded.
    std::weak_ptr<TServerConnection> weak = Shared(c);
    // The account is captured by value, and the worker gets copies of the password and the hash,
    // so nothing shared is touched off the main thread.
    connect(watcher, &QFutureWatcher<bool>::finished, this, [this, watcher, weak, account] {
        watcher->deleteLater();
        // A connection that still exists but is no longer open gets no answer.
        if (const TConnectionPtr connection = weak.lock(); connection && connection->IsOpen())
            CompleteLogin(*connection, account, watcher->result());
    });
    // The connection is made before setFuture, so even a future that finishes at once reaches the
    // slot.
    watcher->setFuture(
        QtConcurrent::run([password, stored] { return TPasswordHash::Verify(password, stored); }));
}

void TChatServer::CompleteLogin(TServerConnection& c, const std::optional<TAccount>& account, bool passwordOk)
{
    auto refuse = [this, &c](int error) { Send(c, PC_Login, TJsonWriter().AddInt("errorid", error)); };
    // An unknown account and a wrong password get the same code, so the answer does not reveal
    // which accounts exist.
    if (!account || !passwordOk) {
        refuse(LoginRefused);
        return;
    }
    // A barred account is reported only after its password has checked out.
    if (!account->UseFlag) {
        refuse(LoginBarred);
        return;
    }
    const QString key = account->OperID.toLower();
    if (TServerConnection* existing = OnlineConnection(key); existing && existing != &c) {
        // A session that stopped talking is presumed dead and gives way.
        const qint64 silentMs = Now() - existing->Session().LastActivityMs;
        // With ReplaceSilentSeconds at 60, an old session silent for 30000 ms keeps the account
        // and the new login is refused; one silent for 90000 ms is logged out and closed.
        if (silentMs <= qint64(FConfig.ReplaceSilentSeconds) * 1000) {
            refuse(LoginAlreadyOnline);
            return;
        }
        // Logout runs before Close so that rooms are left, the login log is closed and friends
        // hear that the account went offline.
        Logout(*existing);
        existing->Close();
    }
    if (c.Session().LoggedIn)
        Logout(c); // a second login on the same connection starts afresh

    TSession& session = c.Session();
    // Resetting the session drops rooms, friends and flags left over from any earlier login on
    // this connection.
    session = TSession{};
    session.LastActivityMs = Now();
    session.FloodTokens = FConfig.FloodBurst;
    session.FloodCheckedMs = Now();
    session.Account = *account;
    session.LoggedIn = true;
    session.LoginAtMs = Now();
    const QDateTime now = QDateTime::currentDateTime();
    // Logout later closes this log entry with the session's minutes.
    session.LoginLogId = FStore.StartLoginLog(account->OperID, now);
    FStore.RecordLogin(account->OperID, now);
    // This replaces any entry under the key; an older session was already removed by Logout above.
    FOnline.insert(key, Shared(c));

    // FriendListJson also refills session.Friends, which CanReach and HandleFileList rely on
    // afterwards.
    SendLoginAnswer(c, FriendListJson(session));
    AnnouncePresence(session, true);
    // The account was read before RecordLogin, so LoginTimes still holds the count from before
    // this login.
    if (account->LoginTimes == 0)
        AnnounceNewAccount(session);
}

void TChatServer::SendLoginAnswer(TServerConnection& c, const QString& friendList)
{
    const TAccount& a = c.Session().Account;
    // Only the open flag of the belong record is sent.
    const auto [belongName, ifOpen] = FStore.Belong(a.BID);
    Q_UNUSED(belongName)
    const auto [token, tokenSecret] = FStore.Tokens(a.OperID);
    TJsonWriter w;
    w.AddInt("errorid", LoginOk)
        .AddText("deptid", a.DeptID)
        .AddText("belong", a.BID)
        .AddBool("ifopen", ifOpen)
        .AddInt("usertype", a.Type)
        .AddBool("fromuseribteach", a.IBTeach)
        .AddText("iboperid", a.IBOperID)
        .AddText("vipsdate", a.VipSDate)
        .AddText("vipedate", a.VipEDate)
        .AddText("logindate", a.LoginDate)
        .AddRaw("OnlineTime", QString::number(FStore.OnlineHours(a.OperID), 'f', 2))
        .AddInt("sex", a.Sex)
        .AddText("nickname", a.OperName)
        .AddText("opername", a.OperName)
        .AddText("deptname", FStore.DeptName(a.DeptID))
        .AddText("enummodule", a.EnumModule)
        .AddText("phonenum", a.Mobile)
        .AddText("userlist", friendList)
        .AddInt("phonemescount", a.SmsNum)
        .AddText("oauth_token", FCipher.Decrypt(token))
        .AddText("oauth_token_secret", FCipher.Decrypt(tokenSecret))
        .AddInt("jifen", 0)
        .AddInt("money", a.Money)
        .AddText("role", RoleOf(a))
        .AddText("systemappkey", FConfig.WeiboAppKey)
        .AddText("systemappsecret", FConfig.WeiboAppSecret)
        .AddText("systemoauth_token", FConfig.WeiboOfficialToken)
        .AddText("systemoauth_token_secret", FConfig.WeiboOfficialTokenSecret)
        .AddText("systemnotice", FConfig.SystemNotice)
        .AddText("deptnotice", FConfig.DeptNotice)
        .AddText("fnotice", FConfig.Notice)
        .AddText("stockurl", FConfig.StockUrl)
        .AddText("futuresurl", FConfig.FuturesUrl)
        .AddText("globalurl", FConfig.GlobalUrl)
        .AddText("waihuiurl", FConfig.WaihuiUrl)
        .AddText("systime", TServerStore::NowText())
        .AddText("ftphost", FConfig.FtpHost)
        .AddInt("ftpport", FConfig.FtpPort)
        .AddText("ftpuser", FConfig.FtpUser)
        .AddText("ftppwd", FConfig.FtpPassword)
        .AddText("ftprootdir", FConfig.FtpRootDir)
        .AddText("imagewebroot", FConfig.ImageWebRoot)
        .AddText("filewebroot", FConfig.FileWebRoot)
        .AddText("friendlistwebroot", FConfig.FriendListWebRoot);
    Send(c, PC_Login, w);
}

// Rebuilds the session's friend set from the store on every call, with lower-case ids. The online
// flags reflect FOnline at the moment of the call.
QString TChatServer::FriendListJson(TSession& session)
{
    const QList<TFriendRecord> friends = FStore.FriendsOf(session.Account);
    session.Friends.clear();
    QString users;
    for (const TFriendRecord& f : friends) {
        session.Friends.insert(f.OperID.toLower());
        if (!users.isEmpty())
            users += QLatin1Char(',');
        users += TJsonWriter()
                     .AddText("deptid", f.DeptID)
                     .AddText("userid", f.OperID)
                     .AddInt("usertype", f.Type)
                     .AddInt("sex", f.Sex)
                     .AddText("nickname", f.OperName)
                     .AddText("phonenum", f.Mobile)
                     .AddBool("isonline", OnlineConnection(f.OperID) != nullptr)
                     .AddBool("getcms", f.GetSms)
                     .Text();
    }
    // The entries are already JSON, so the array is added raw instead of as quoted text.
    return TJsonWriter().AddRaw("userlist", QLatin1Char('[') + users + QLatin1Char(']')).Text();
}

void TChatServer::HandleFriendList(TServerConnection& c)
{
    // Refreshing the list also refreshes the friend set that rights checks use.
    Send(c, PC_FriendList, TJsonWriter().AddText("friendlist", FriendListJson(c.Session())));
}

void TChatServer::AnnouncePresence(const TSession& subject, bool online)
{
    const QString key = subject.UserKey();
    // The count is read when the packet is built: at login it includes the new session, and at
    // logout it no longer does, because Logout removes the account from FOnline first.
    const QByteArray packet = Packet(PC_UserState, TJsonWriter()
                                                       .AddInt("usercountonline", FOnline.size())
                                                       .AddText("userid", subject.Account.OperID)
                                                       .AddText("username", subject.Account.OperName)
                                                       .AddBool("isonline", online)
                                                       .AddInt("usertype", subject.Account.Type));
    // Only sessions that hold the subject in their own friend set hear about it, and the subject
    // itself is skipped.
    for (const TConnectionPtr& other : std::as_const(FOnline))
        if (&other->Session() != &subject && other->Session().Friends.contains(key))
            Deliver(*other, packet);
}

void TChatServer::AnnounceNewAccount(const TSession& subject)
{
    // Someone logging in for the first time joins the lists of the staff of
    // the department and of administrators who are online now.
    const TAccount& a = subject.Account;
    const QString key = subject.UserKey();
    const QByteArray packet = Packet(PC_AddUserToImUserList, TJsonWriter()
                                                                 .AddText("userid", a.OperID)
                                                                 .AddText("deptid", a.DeptID)
                                                                 .AddText("nickname", a.OperName)
                                                                 .AddInt("sex", a.Sex)
                                                                 .AddInt("usertype", a.Type)
                                                                 .AddText("phonenum", a.Mobile)
                                                                 .AddBool("isonline", true));
    for (const TConnectionPtr& other : std::as_const(FOnline)) {
        TSession& s = other->Session();
        // Administrators see every new account; staff see only new accounts of their own
        // department.
        const bool sees = s.Account.IsAdmin() || (s.Account.IsStaff() && s.Account.DeptID == a.DeptID);
        if (&s == &subject || !sees || s.Friends.contains(key))
            continue;
        // Adding the key lets later presence packets and CanReach treat the new account as a
        // friend for the rest of this session.
        s.Friends.insert(key);
        Deliver(*other, packet);
    }
}

void TChatServer::Logout(TServerConnection& c)
{
    TSession& session = c.Session();
    // A second call does nothing, so replacing and forcing offline can both call it without harm.
    if (!session.LoggedIn)
        return;
    session.LoggedIn = false;
    // The loop runs over a copy of the room ids, so it stays valid if LeaveRoom edits
    // session.Rooms.
    const QList<int> rooms = session.Rooms.values();
    for (int roomId : rooms)
        if (TRoomState* room = LoadRoom(roomId))
            LeaveRoom(c, *room);
    const QString key = session.UserKey();
    // The entry is removed only when it still points to this connection.
    if (OnlineConnection(key) == &c)
        FOnline.remove(key);
    // Minutes are rounded down, so a 119-second session counts as 1.
    const int minutes = int((Now() - session.LoginAtMs) / 60000);
    FStore.EndLoginLog(session.LoginLogId, QDateTime::currentDateTime(), minutes);
    AnnouncePresence(session, false);
}

bool TChatServer::CanReach(const TSession& from, const QString& toUser) const
{
    // Staff see their whole department, administrators everyone: both are in
    // the friend set, so the set alone decides.
    if (from.Account.IsAdmin() || from.Friends.contains(toUser.toLower()))
        return true;
    // Answering someone who sees us is allowed too.
    const TServerConnection* target = OnlineConnection(toUser);
    // The reverse direction needs the target to be online and to hold the sender in its friend
    // set.
    return target && target->Session().Friends.contains(from.UserKey());
}

void TChatServer::HandleDisConnectUser(TServerConnection& c, const TJsonObject& o)
{
    const TAccount& me = c.Session().Account;
    TServerConnection* target = OnlineConnection(o.Text("userid"));
    // Only staff and administrators may act, only on another account that is online.
    if (!me.IsStaffOrAdmin() || !target || target == &c)
        return;
    const TAccount& them = target->Session().Account;
    // Staff act within their department and never on administrators.
    if (!me.IsAdmin() && (them.IsAdmin() || them.DeptID != me.DeptID))
        return;
    qCInfo(lcServer) << me.OperID << "forces" << them.OperID << "offline";
    // The reason is queued before Logout, and FlushAll writes it out before the connection is
    // asked to close.
    Send(*target, PC_DisConnectUser, TJsonWriter().AddText("reason", o.Text("reason")));
    Logout(*target);
    FlushAll();
    target->CloseAfterFlush();
}

void TChatServer::HandleNoDisturb(TServerConnection& c, const TJsonObject& o)
{
    TSession& session = c.Session();
    // The flag is kept on the session, and the change is sent to every online session that holds
    // this account as a friend, but not back to the sender.
    session.AllowDisturb = o.Bool("allowdisturb");
    const QByteArray packet = Packet(PC_NoDisturb, TJsonWriter()
                                                       .AddText("userid", session.Account.OperID)
                                                       .AddBool("allowdisturb", session.AllowDisturb));
    const QString key = session.UserKey();
    for (const TConnectionPtr& other : std::as_const(FOnline))
        if (other.get() != &c && other->Session().Friends.contains(key))
            Deliver(*other, packet);
}
