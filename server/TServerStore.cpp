/*
 * Runs every query of the chat server against one named Qt SQL connection, with an engine-specific
 * dialect supplying date binding, row limits and last-insert-id queries. Most methods go through
 * Run, which prepares a statement, binds values by position and executes it forward-only; callers
 * then judge the outcome by isActive, next or numRowsAffected. Room messages are not written at
 * once. QueueHistory collects them, and WritePendingHistory inserts the batch in one transaction
 * with a reused prepared statement. The destructor, DeleteRoom and RoomHistory flush this batch
 * first, so reads and deletes see every queued message.
 */
#include "TServerStore.h"

#include "TSqlDialect.h"

#include <QLoggingCategory>
#include <QSqlError>
#include <QSqlQuery>

Q_LOGGING_CATEGORY(lcStore, "kv.server.store", QtWarningMsg)

namespace {

// The single text layout in which dates are formatted and parsed here.
const QString DateFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// Order matters: ReadAccount reads these columns by position, 0 to 18.
const QString AccountColumns = QStringLiteral(
    "OperID, OperName, Password, OperSex, Type, EnumModule, DeptID, Mobile1, UpOperID, IBOperID, BID, "
    "UseFlag, IBTeach, VipSDate, VipEDate, LoginDate, SmsNum, Money, logintimes");

// Read by position in ReadFriend; FriendsOf and AccountByMobile both select this list.
const QString FriendColumns = QStringLiteral("OperID, OperName, Type, OperSex, DeptID, Mobile1");

// Left joins keep a room whose Belong or creator has no matching row; BName and OperName then read
// as empty strings.
const QString RoomSelect = QStringLiteral(
    "select r.RoomID, r.RoomName, r.UserID, r.DeptID, r.CreateTime, r.Belong, b.BName, r.RoomPwd, "
    "r.RoomMark, r.AssistantList, r.BackList, r.Notice, r.SDate, r.EDate, r.PVisits, r.CType, o.OperName "
    "from T_ChatRoom r left join T_Belong b on b.BID = r.Belong left join t_operator o on o.OperID = "
    "r.UserID");

// A NULL column comes back from these two helpers as an empty string or 0.
QString Text(const QSqlQuery& q, int i)
{
    return q.value(i).toString();
}

int Int(const QSqlQuery& q, int i)
{
    return q.value(i).toInt();
}

TAccount ReadAccount(const QSqlQuery& q)
{
    TAccount a;
    a.OperID = Text(q, 0);
    a.OperName = Text(q, 1);
    a.PasswordHash = Text(q, 2);
    // Any nonzero sex value is folded to 1.
    a.Sex = Int(q, 3) ? 1 : 0;
    a.Type = Int(q, 4);
    a.EnumModule = Text(q, 5);
    a.DeptID = Text(q, 6);
    a.Mobile = Text(q, 7);
    a.UpOperID = Text(q, 8);
    a.IBOperID = Text(q, 9);
    a.BID = Text(q, 10);
    a.UseFlag = Int(q, 11) != 0;
    a.IBTeach = Int(q, 12) != 0;
    a.VipSDate = TServerStore::DateText(q.value(13));
    a.VipEDate = TServerStore::DateText(q.value(14));
    a.LoginDate = TServerStore::DateText(q.value(15));
    a.SmsNum = Int(q, 16);
    a.Money = Int(q, 17);
    a.LoginTimes = Int(q, 18);
    return a;
}

TFriendRecord ReadFriend(const QSqlQuery& q)
{
    TFriendRecord f;
    f.OperID = Text(q, 0);
    f.OperName = Text(q, 1);
    f.Type = Int(q, 2);
    f.Sex = Int(q, 3) ? 1 : 0;
    f.DeptID = Text(q, 4);
    f.Mobile = Text(q, 5);
    return f;
}

TRoomRecord ReadRoom(const QSqlQuery& q)
{
    TRoomRecord r;
    r.RoomID = Int(q, 0);
    r.RoomName = Text(q, 1);
    r.UserID = Text(q, 2);
    r.DeptID = Text(q, 3);
    r.CreateTime = Text(q, 4);
    r.Belong = Text(q, 5);
    r.BelongName = Text(q, 6);
    r.RoomPwd = Text(q, 7);
    r.RoomMark = Text(q, 8);
    r.AssistantList = Text(q, 9);
    r.BackList = Text(q, 10);
    r.Notice = Text(q, 11);
    r.SDate = TServerStore::DateText(q.value(12));
    r.EDate = TServerStore::DateText(q.value(13));
    r.PVisits = Int(q, 14);
    r.CType = Int(q, 15);
    r.CreatorNickName = Text(q, 16);
    return r;
}

// Booleans are bound as the integers 0 or 1.
QVariant Flag(bool value)
{
    return value ? 1 : 0;
}

} // namespace

// Uses the connection already registered under connectionName; nothing is opened here.
TServerStore::TServerStore(const QString& connectionName, TDbEngine engine)
    : FDb(QSqlDatabase::database(connectionName)), FDialect(TSqlDialect::For(engine))
{}

TServerStore::~TServerStore()
{
    // Writes messages still queued, which would otherwise be lost with the store.
    WritePendingHistory();
}

QString TServerStore::DateText(const QDateTime& time)
{
    return time.toString(DateFormat);
}

// Normalizes a stored date to the shared layout. A QDateTime value is formatted directly. Text
// with an ISO 'T' at index 10 gets a space there and is cut to 19 characters, which drops any
// fraction or zone suffix. NULL gives an empty string.
QString TServerStore::DateText(const QVariant& stored)
{
    if (stored.isNull())
        return QString();
    if (stored.typeId() == QMetaType::QDateTime)
        return stored.toDateTime().toString(DateFormat);
    QString text = stored.toString();
    if (text.size() > 10 && text[10] == QLatin1Char('T'))
        text[10] = QLatin1Char(' ');
    return text.left(19);
}

// Text not in the shared layout becomes a null QVariant, so the column is bound as NULL instead of
// with bad text.
QVariant TServerStore::DateValue(const QString& text) const
{
    const QDateTime time = QDateTime::fromString(text, DateFormat);
    return time.isValid() ? FDialect->DateTimeValue(time) : QVariant();
}

// When prepare or exec fails, the error is logged and the inactive query is still returned;
// callers see the failure only through isActive, next or numRowsAffected.
QSqlQuery TServerStore::Run(const QString& sql, const QVariantList& values)
{
    QSqlQuery query(FDb);
    query.setForwardOnly(true);
    if (!query.prepare(sql)) {
        qCWarning(lcStore) << "prepare failed:" << query.lastError().text();
        return query;
    }
    for (const QVariant& value : values)
        query.addBindValue(value);
    if (!query.exec())
        qCWarning(lcStore) << "statement failed:" << query.lastError().text();
    return query;
}

// Returns 0 when the insert fails or no id comes back, so callers such as CreateRoom and
// AddSharedFile treat 0 as failure.
qint64 TServerStore::InsertReturningId(const QString& sql, const QVariantList& values)
{
    if (!Run(sql, values).isActive())
        return 0;
    // Same connection, right after the insert: the identity it got.
    QSqlQuery q = Run(FDialect->LastInsertIdQuery(QString()), {});
    return q.next() ? q.value(0).toLongLong() : 0;
}

// --- accounts -----------------------------------------------------------------

std::optional<TAccount> TServerStore::FindAccount(const QString& operId)
{
    // An exact match is tried first; the lower() comparison runs only when it finds nothing. If
    // two ids differ only in case, the fallback takes whichever row comes first.
    QSqlQuery q =
        Run(QStringLiteral("select ") + AccountColumns + QStringLiteral(" from t_operator where OperID = ?"),
            {operId});
    if (q.next())
        return ReadAccount(q);
    // Login names are typed by people: accept another spelling of the case.
    q = Run(QStringLiteral("select ") + AccountColumns +
                QStringLiteral(" from t_operator where lower(OperID) = lower(?)"),
            {operId});
    if (q.next())
        return ReadAccount(q);
    return std::nullopt;
}

QString TServerStore::DeptName(const QString& deptId)
{
    QSqlQuery q = Run(QStringLiteral("select DeptName from T_Dept where DeptID = ?"), {deptId});
    return q.next() ? Text(q, 0) : QString();
}

std::pair<QString, bool> TServerStore::Belong(const QString& bid)
{
    QSqlQuery q = Run(QStringLiteral("select BName, IfOpen from T_Belong where BID = ?"), {bid});
    // An unknown BID gives an empty name and false.
    if (!q.next())
        return {QString(), false};
    return {Text(q, 0), Int(q, 1) != 0};
}

double TServerStore::OnlineHours(const QString& operId)
{
    QSqlQuery q = Run(QStringLiteral("select sum(OnLineTimes) from t_login_log where OperID = ?"), {operId});
    // OnLineTimes is summed in minutes and returned in hours, for example 90 minutes gives 1.5.
    // With no rows the sum is NULL, which reads as 0.
    return q.next() ? q.value(0).toDouble() / 60.0 : 0.0;
}

qint64 TServerStore::StartLoginLog(const QString& operId, const QDateTime& at)
{
    // The row starts with OnLineTimes 0; EndLoginLog later fills in the logout time and minutes
    // under the returned ID.
    return InsertReturningId(
        QStringLiteral("insert into t_login_log (OperID, UpLoginDate, OnLineTimes) values (?, ?, 0)"),
        {operId, FDialect->DateTimeValue(at)});
}

void TServerStore::EndLoginLog(qint64 logId, const QDateTime& at, int minutes)
{
    Run(QStringLiteral("update t_login_log set DownLoginDate = ?, OnLineTimes = ? where ID = ?"),
        {FDialect->DateTimeValue(at), minutes, logId});
}

void TServerStore::RecordLogin(const QString& operId, const QDateTime& at)
{
    // coalesce makes a NULL count start at 1 instead of staying NULL.
    Run(QStringLiteral("update t_operator set logintimes = coalesce(logintimes, 0) + 1, LoginDate = ? "
                       "where OperID = ?"),
        {FDialect->DateTimeValue(at), operId});
}

// Builds the visible-account filter from Type. Type 1 sees department staff, the BOperID of its
// customer row and its experts. Type 2 sees department staff and its customers. Type 4 sees
// department staff, customers it serves, customers of accounts under it, and its experts. Type 3
// sees its whole department, and type 99 sees everyone. Any other type gets an empty list.
QList<TFriendRecord> TServerStore::FriendsOf(const TAccount& a)
{
    const QString base =
        QStringLiteral("select ") + FriendColumns + QStringLiteral(" from t_operator where ");
    const QString staffOfDept = QStringLiteral("(Type = 3 and DeptID = ?)");
    QString where;
    QVariantList values;
    switch (a.Type) {
    case 1:
        where =
            staffOfDept + QStringLiteral(" or OperID in (select BOperID from t_customer where OperID = ?)"
                                         " or OperID in (select ExpertID from t_userrel where CustID = ?)");
        values = {a.DeptID, a.OperID, a.OperID};
        break;
    case 2:
        where =
            staffOfDept + QStringLiteral(" or OperID in (select CustID from t_userrel where ExpertID = ?)");
        values = {a.DeptID, a.OperID};
        break;
    case 4:
        where =
            staffOfDept + QStringLiteral(" or OperID in (select OperID from t_customer where BOperID = ?)"
                                         " or OperID in (select c.OperID from t_customer c join t_operator b"
                                         " on b.OperID = c.BOperID where b.UpOperID = ?)"
                                         " or OperID in (select ExpertID from t_userrel where CustID = ?)");
        values = {a.DeptID, a.OperID, a.OperID, a.OperID};
        break;
    case 3:
        where = QStringLiteral("DeptID = ?");
        values = {a.DeptID};
        break;
    case 99:
        where = QStringLiteral("1 = 1");
        break;
    default:
        return {};
    }
    // For types 1 and 4, collects the experts this user takes messages from. Ids are lower-cased
    // on both sides, so a case difference between tables still matches.
    QSet<QString> subscribed;
    if (a.Type == 1 || a.Type == 4) {
        QSqlQuery s =
            Run(QStringLiteral("select ExpertID from t_userrel where CustID = ? and GetSms = 1"), {a.OperID});
        while (s.next())
            subscribed.insert(Text(s, 0).toLower());
    }
    // The account itself is excluded. values gains its last parameter here to match the final '?'.
    // Example for type 2: DeptID, OperID, OperID for three placeholders.
    QSqlQuery q =
        Run(base + QLatin1Char('(') + where + QStringLiteral(") and OperID <> ? order by Type, OperID"),
            values << a.OperID);
    QList<TFriendRecord> friends;
    while (q.next()) {
        TFriendRecord f = ReadFriend(q);
        f.GetSms = subscribed.contains(f.OperID.toLower());
        friends.append(f);
    }
    return friends;
}

// --- rooms ----------------------------------------------------------------------

QList<TRoomRecord> TServerStore::RoomsFor(const TAccount& account)
{
    // Admins see every room; other accounts see only rooms of their own department.
    QSqlQuery q =
        account.IsAdmin()
            ? Run(RoomSelect + QStringLiteral(" order by r.RoomID"), {})
            : Run(RoomSelect + QStringLiteral(" where r.DeptID = ? order by r.RoomID"), {account.DeptID});
    QList<TRoomRecord> rooms;
    while (q.next())
        rooms.append(ReadRoom(q));
    return rooms;
}

std::optional<TRoomRecord> TServerStore::Room(int roomId)
{
    QSqlQuery q = Run(RoomSelect + QStringLiteral(" where r.RoomID = ?"), {roomId});
    if (q.next())
        return ReadRoom(q);
    return std::nullopt;
}

// PVisits starts at 0. Returns the new RoomID, or 0 when the insert fails.
int TServerStore::CreateRoom(const TRoomRecord& r)
{
    return int(InsertReturningId(
        QStringLiteral(
            "insert into T_ChatRoom (RoomName, UserID, DeptID, CreateTime, Belong, RoomPwd, RoomMark, "
            "AssistantList, BackList, Notice, PVisits, CType) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?)"),
        {r.RoomName, r.UserID, r.DeptID, r.CreateTime, r.Belong, r.RoomPwd, r.RoomMark, r.AssistantList,
         r.BackList, r.Notice, r.CType}));
}

bool TServerStore::UpdateRoom(const TRoomRecord& r)
{
    return Run(QStringLiteral(
                   "update T_ChatRoom set RoomName = ?, RoomPwd = ?, RoomMark = ?, Belong = ?, CType = ?, "
                   "DeptID = ?, UserID = ? where RoomID = ?"),
               {r.RoomName, r.RoomPwd, r.RoomMark, r.Belong, r.CType, r.DeptID, r.UserID, r.RoomID})
        .isActive();
}

bool TServerStore::DeleteRoom(int roomId)
{
    // Queued messages are written first so this delete also removes any for the room. The room's
    // messages go before the room, and only the room delete decides the result.
    WritePendingHistory();
    Run(QStringLiteral("delete from t_chatmsg where RoomID = ?"), {roomId});
    return Run(QStringLiteral("delete from T_ChatRoom where RoomID = ?"), {roomId}).isActive();
}

bool TServerStore::SetRoomLists(int roomId, const QString& assistants, const QString& blacklist)
{
    return Run(QStringLiteral("update T_ChatRoom set AssistantList = ?, BackList = ? where RoomID = ?"),
               {assistants, blacklist, roomId})
        .isActive();
}

bool TServerStore::SetRoomNotice(int roomId, const QString& notice)
{
    return Run(QStringLiteral("update T_ChatRoom set Notice = ? where RoomID = ?"), {notice, roomId})
        .isActive();
}

bool TServerStore::AddRoomVisit(int roomId)
{
    return Run(QStringLiteral("update T_ChatRoom set PVisits = coalesce(PVisits, 0) + 1 where RoomID = ?"),
               {roomId})
        .isActive();
}

void TServerStore::QueueHistory(const THistoryRecord& item)
{
    FPendingHistory.append(item);
}

// Returns true when nothing is queued. The prepared insert is kept in FSaveHistory and reused. If
// preparing fails, the statement is dropped and the queue is kept, so the next call tries again.
bool TServerStore::WritePendingHistory()
{
    if (FPendingHistory.isEmpty())
        return true;
    // Every room message passes here: one prepared statement, one transaction
    // for all that arrived in one turn of the event loop.
    if (!FSaveHistory) {
        FSaveHistory = std::make_unique<QSqlQuery>(FDb);
        if (!FSaveHistory->prepare(
                QStringLiteral("insert into t_chatmsg (RoomID, Kind, FromUser, FromUserType, FromNickName, "
                               "FromIBTeach, ToUser, "
                               "IsAlone, Content, Font, ImgData, HideStr, Flag, CreateDate) "
                               "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))) {
            qCWarning(lcStore) << "prepare failed:" << FSaveHistory->lastError().text();
            FSaveHistory.reset();
            return false;
        }
    }
    // If no transaction can be started, each row is still inserted on its own, and no commit is
    // attempted.
    const bool inTransaction = FDb.transaction();
    bool ok = true;
    for (const THistoryRecord& m : std::as_const(FPendingHistory)) {
        const QVariantList values{m.RoomID,       m.Kind,
                                  m.FromUser,     m.FromUserType,
                                  m.FromNickName, Flag(m.FromIBTeach),
                                  m.ToUser,       Flag(m.IsAlone),
                                  m.Content,      m.Font,
                                  m.ImgData,      m.HideStr,
                                  m.Flag,         DateValue(m.CreateDate)};
        for (int i = 0; i < values.size(); ++i)
            FSaveHistory->bindValue(i, values[i]);
        // A failing row makes the result false, but the loop goes on and the commit is still
        // attempted.
        if (!FSaveHistory->exec()) {
            qCWarning(lcStore) << "statement failed:" << FSaveHistory->lastError().text();
            ok = false;
        }
    }
    // Resets the reused statement before the commit.
    FSaveHistory->finish();
    if (inTransaction && !FDb.commit()) {
        qCWarning(lcStore) << "commit failed:" << FDb.lastError().text();
        FDb.rollback();
        ok = false;
    }
    // The batch is cleared even when rows failed, so failed rows are not retried.
    FPendingHistory.clear();
    return ok;
}

QList<THistoryRecord> TServerStore::RoomHistory(int roomId, int count)
{
    WritePendingHistory();
    // Fetches the latest count rows by ID, leaving out private messages (IsAlone), and reverses
    // them below so the caller gets them oldest first. Example: count 20 with 50 stored returns
    // the latest 20 in ascending order.
    const QString sql = FDialect->Limit(
        QStringLiteral(
            "select Kind, RoomID, FromUser, FromUserType, FromNickName, FromIBTeach, ToUser, IsAlone, "
            "Content, Font, ImgData, HideStr, Flag, CreateDate from t_chatmsg "
            "where RoomID = ? and IsAlone = 0 order by ID desc"),
        count);
    QSqlQuery q = Run(sql, {roomId});
    QList<THistoryRecord> newestFirst;
    while (q.next()) {
        THistoryRecord m;
        m.Kind = Int(q, 0);
        m.RoomID = Int(q, 1);
        m.FromUser = Text(q, 2);
        m.FromUserType = Int(q, 3);
        m.FromNickName = Text(q, 4);
        m.FromIBTeach = Int(q, 5) != 0;
        m.ToUser = Text(q, 6);
        m.IsAlone = Int(q, 7) != 0;
        m.Content = Text(q, 8);
        m.Font = Text(q, 9);
        m.ImgData = Text(q, 10);
        m.HideStr = Text(q, 11);
        m.Flag = Int(q, 12);
        m.CreateDate = DateText(q.value(13));
        newestFirst.append(m);
    }
    std::reverse(newestFirst.begin(), newestFirst.end());
    return newestFirst;
}

QString TServerStore::BoxEndDate(const QString& operId, int roomId, const QDateTime& now)
{
    // Returns the furthest subscription end date that is not yet past, or an empty string when the
    // user has none for this room.
    QSqlQuery q =
        Run(FDialect->Limit(QStringLiteral("select EDate from t_roombox where OperID = ? and RoomID = ? "
                                           "and EDate >= ? order by EDate desc"),
                            1),
            {operId, roomId, FDialect->DateTimeValue(now)});
    return q.next() ? DateText(q.value(0)) : QString();
}

bool TServerStore::RoomHasBox(int roomId)
{
    QSqlQuery q = Run(QStringLiteral("select count(*) from t_roombox where RoomID = ?"), {roomId});
    // True when at least one subscription row exists for the room.
    return q.next() && q.value(0).toInt() > 0;
}

// --- shared files -----------------------------------------------------------------

namespace {

const QString FileSelect = QStringLiteral(
    "select ID, UserID, FileName, FileSize, SaveName, UploadDate, Pwd, Mark, IsOk from t_sharefile");

TShareFileRecord ReadFile(const QSqlQuery& q)
{
    TShareFileRecord f;
    f.ID = q.value(0).toLongLong();
    f.UserID = Text(q, 1);
    f.FileName = Text(q, 2);
    f.FileSize = q.value(3).toLongLong();
    f.SaveName = Text(q, 4);
    f.Date = TServerStore::DateText(q.value(5));
    f.Pwd = Text(q, 6);
    f.Mark = Text(q, 7);
    f.IsOk = Int(q, 8) != 0;
    return f;
}

} // namespace

QList<TShareFileRecord> TServerStore::SharedFiles(const QString& owner)
{
    QSqlQuery q = Run(FileSelect + QStringLiteral(" where UserID = ? order by ID"), {owner});
    QList<TShareFileRecord> files;
    while (q.next())
        files.append(ReadFile(q));
    return files;
}

std::optional<TShareFileRecord> TServerStore::SharedFile(qint64 id)
{
    QSqlQuery q = Run(FileSelect + QStringLiteral(" where ID = ?"), {id});
    if (q.next())
        return ReadFile(q);
    return std::nullopt;
}

qint64 TServerStore::AddSharedFile(const TShareFileRecord& f)
{
    return InsertReturningId(
        QStringLiteral("insert into t_sharefile (UserID, FileName, FileSize, SaveName, UploadDate, "
                       "Pwd, Mark, IsOk) values (?, ?, ?, ?, ?, ?, ?, ?)"),
        {f.UserID, f.FileName, f.FileSize, f.SaveName, DateValue(f.Date), f.Pwd, f.Mark, Flag(f.IsOk)});
}

bool TServerStore::FinishSharedFile(qint64 id)
{
    // False when no row was affected, for example for an unknown ID.
    return Run(QStringLiteral("update t_sharefile set IsOk = 1 where ID = ?"), {id}).numRowsAffected() > 0;
}

bool TServerStore::EditSharedFile(qint64 id, const QString& name, const QString& pwd, const QString& mark)
{
    return Run(QStringLiteral("update t_sharefile set FileName = ?, Pwd = ?, Mark = ? where ID = ?"),
               {name, pwd, mark, id})
               .numRowsAffected() > 0;
}

bool TServerStore::DeleteSharedFile(qint64 id)
{
    return Run(QStringLiteral("delete from t_sharefile where ID = ?"), {id}).numRowsAffected() > 0;
}

// --- phone messages -------------------------------------------------------------

std::optional<int> TServerStore::QueuePhoneMessages(const QString& fromUser, const QStringList& mobiles,
                                                    const QString& content, bool onTime,
                                                    const QString& sendDate, const QDateTime& now)
{
    // The balance check, the outbox rows and the charge share one transaction, so either every
    // number is queued and charged or nothing changes.
    if (!FDb.transaction())
        return std::nullopt;
    QSqlQuery balance = Run(QStringLiteral("select SmsNum from t_operator where OperID = ?"), {fromUser});
    const int available = balance.next() ? balance.value(0).toInt() : 0;
    balance.finish();
    const int needed = int(mobiles.size());
    // An empty list or a balance that is too small rolls back. Example: with a balance of 5, three
    // numbers queue three rows and return 2; six numbers queue nothing.
    if (needed == 0 || available < needed) {
        FDb.rollback();
        return std::nullopt;
    }
    // A scheduled send keeps its time; a bad or missing one means now.
    QDateTime when = onTime ? QDateTime::fromString(sendDate, QStringLiteral("yyyy-MM-dd HH:mm:ss")) : now;
    if (!when.isValid())
        when = now;
    bool ok = true;
    for (const QString& mobile : mobiles) {
        // ok short-circuits, so after the first failed insert no further rows and no charge are
        // attempted.
        ok = ok &&
             Run(QStringLiteral("insert into t_sms_outbox (FromUser, ToMobile, Content, IsOnTime, SendDate, "
                                "CreateDate, Sent) values (?, ?, ?, ?, ?, ?, 0)"),
                 {fromUser, mobile, content, Flag(onTime), FDialect->DateTimeValue(when),
                  FDialect->DateTimeValue(now)})
                 .isActive();
    }
    ok = ok &&
         Run(QStringLiteral("update t_operator set SmsNum = SmsNum - ? where OperID = ?"), {needed, fromUser})
             .isActive();
    if (!ok || !FDb.commit()) {
        FDb.rollback();
        return std::nullopt;
    }
    return available - needed;
}

// Numbers are trimmed, and empty ones are skipped.
QStringList TServerStore::SubscriberMobiles(const QString& expertId)
{
    QSqlQuery q =
        Run(QStringLiteral("select o.Mobile1 from t_userrel r join t_operator o on o.OperID = r.CustID "
                           "where r.ExpertID = ? and r.GetSms = 1"),
            {expertId});
    QStringList mobiles;
    while (q.next())
        if (!Text(q, 0).trimmed().isEmpty())
            mobiles.append(Text(q, 0).trimmed());
    return mobiles;
}

bool TServerStore::SetInstructionSubscription(const QString& expertId, const QString& customerId,
                                              bool subscribe)
{
    return Run(QStringLiteral("update t_userrel set GetSms = ? where ExpertID = ? and CustID = ?"),
               {Flag(subscribe), expertId, customerId})
               .numRowsAffected() > 0;
}

// Rows not yet relayed, in ID order; MarkInboxRelayed sets the flag that keeps a row out of this
// list.
QList<TInboxRecord> TServerStore::PendingInbox()
{
    QSqlQuery q =
        Run(QStringLiteral(
                "select ID, FromMobile, ToUser, Content from t_sms_inbox where Relayed = 0 order by ID"),
            {});
    QList<TInboxRecord> rows;
    while (q.next())
        rows.append({q.value(0).toLongLong(), Text(q, 1), Text(q, 2), Text(q, 3)});
    return rows;
}

void TServerStore::MarkInboxRelayed(qint64 id)
{
    Run(QStringLiteral("update t_sms_inbox set Relayed = 1 where ID = ?"), {id});
}

// If several accounts share the number, the first row returned is used.
std::optional<TFriendRecord> TServerStore::AccountByMobile(const QString& mobile)
{
    QSqlQuery q =
        Run(QStringLiteral("select ") + FriendColumns + QStringLiteral(" from t_operator where Mobile1 = ?"),
            {mobile});
    if (!q.next())
        return std::nullopt;
    return ReadFriend(q);
}

// --- account extras -------------------------------------------------------------

void TServerStore::StoreWebKey(const QString& key, const QString& operId, const QDateTime& expireAt)
{
    // Each account keeps one key: its old key and every expired key, whoever owns it, are removed
    // before the new one is added.
    Run(QStringLiteral("delete from t_webkey where OperID = ? or ExpireAt < ?"),
        {operId, FDialect->DateTimeValue(QDateTime::currentDateTime())});
    Run(QStringLiteral("insert into t_webkey (Sec, OperID, ExpireAt) values (?, ?, ?)"),
        {key, operId, FDialect->DateTimeValue(expireAt)});
}

void TServerStore::StoreTokens(const QString& operId, const QString& token, const QString& secret)
{
    // Delete then insert keeps one token row per account; the two statements do not run in a
    // transaction.
    Run(QStringLiteral("delete from t_weibo_token where OperID = ?"), {operId});
    Run(QStringLiteral("insert into t_weibo_token (OperID, Token, TokenSecret) values (?, ?, ?)"),
        {operId, token, secret});
}

std::pair<QString, QString> TServerStore::Tokens(const QString& operId)
{
    QSqlQuery q =
        Run(QStringLiteral("select Token, TokenSecret from t_weibo_token where OperID = ?"), {operId});
    // An empty pair when the account has no stored tokens.
    if (!q.next())
        return {};
    return {Text(q, 0), Text(q, 1)};
}
