#pragma once

#include "TAccount.h"
#include "TDbEngine.h"
#include "TRoomState.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>

#include <memory>
#include <optional>

class TSqlDialect;

// A friend-list entry: an account a user sees.
struct TFriendRecord
{
    QString OperID;
    QString OperName;
    int Type = 0;
    int Sex = 0;
    QString DeptID;
    QString Mobile;
    bool GetSms = false;
};

// One stored room message or trading instruction.
struct THistoryRecord
{
    int Kind = 0; // 0 message, 1 trading instruction
    int RoomID = 0;
    QString FromUser;
    int FromUserType = 0;
    QString FromNickName;
    bool FromIBTeach = false;
    QString ToUser;
    bool IsAlone = false;
    QString Content;
    QString Font;
    QString ImgData;
    QString HideStr;
    int Flag = 0;
    QString CreateDate;
};

struct TShareFileRecord
{
    qint64 ID = 0;
    QString UserID;
    QString FileName;
    qint64 FileSize = 0;
    QString SaveName;
    QString Date;
    QString Pwd;
    QString Mark;
    bool IsOk = false;
};

struct TInboxRecord
{
    qint64 ID = 0;
    QString FromMobile;
    QString ToUser;
    QString Content;
};

// Every statement the chat server runs against the service database. Values
// are always bound; statements are short and indexed.
class TServerStore
{
public:
    TServerStore(const QString& connectionName, TDbEngine engine);
    ~TServerStore();

    // Date-times are stored as "yyyy-MM-dd HH:mm:ss" local time on every engine.
    static QString DateText(const QDateTime& time);
    static QString DateText(const QVariant& stored);
    static QString NowText() { return DateText(QDateTime::currentDateTime()); }

    // Accounts, login log.
    std::optional<TAccount> FindAccount(const QString& operId);
    QString DeptName(const QString& deptId);
    std::pair<QString, bool> Belong(const QString& bid); // name, IfOpen
    double OnlineHours(const QString& operId);
    qint64 StartLoginLog(const QString& operId, const QDateTime& at);
    void EndLoginLog(qint64 logId, const QDateTime& at, int minutes);
    void RecordLogin(const QString& operId, const QDateTime& at);
    QList<TFriendRecord> FriendsOf(const TAccount& account);

    // Rooms.
    QList<TRoomRecord> RoomsFor(const TAccount& account);
    std::optional<TRoomRecord> Room(int roomId);
    int CreateRoom(const TRoomRecord& room);
    bool UpdateRoom(const TRoomRecord& room);
    bool DeleteRoom(int roomId);
    bool SetRoomLists(int roomId, const QString& assistants, const QString& blacklist);
    bool SetRoomNotice(int roomId, const QString& notice);
    bool AddRoomVisit(int roomId);
    // Room history is written in batches: queued now, written at the end of
    // the event loop's turn (and before it is read).
    void QueueHistory(const THistoryRecord& item);
    bool WritePendingHistory();
    QList<THistoryRecord> RoomHistory(int roomId, int count);
    QString BoxEndDate(const QString& operId, int roomId, const QDateTime& now);
    bool RoomHasBox(int roomId);

    // Shared files.
    QList<TShareFileRecord> SharedFiles(const QString& owner);
    std::optional<TShareFileRecord> SharedFile(qint64 id);
    qint64 AddSharedFile(const TShareFileRecord& file);
    bool FinishSharedFile(qint64 id);
    bool EditSharedFile(qint64 id, const QString& name, const QString& pwd, const QString& mark);
    bool DeleteSharedFile(qint64 id);

    // Phone messages.
    // Charges the sender one message per number and queues them; the balance
    // left, or nothing when the balance does not cover them all.
    std::optional<int> QueuePhoneMessages(const QString& fromUser, const QStringList& mobiles,
                                          const QString& content, bool onTime, const QString& sendDate,
                                          const QDateTime& now);
    QStringList SubscriberMobiles(const QString& expertId);
    bool SetInstructionSubscription(const QString& expertId, const QString& customerId, bool subscribe);
    QList<TInboxRecord> PendingInbox();
    void MarkInboxRelayed(qint64 id);
    std::optional<TFriendRecord> AccountByMobile(const QString& mobile);

    // Account extras.
    void StoreWebKey(const QString& key, const QString& operId, const QDateTime& expireAt);
    void StoreTokens(const QString& operId, const QString& token, const QString& secret);
    std::pair<QString, QString> Tokens(const QString& operId);

private:
    QSqlQuery Run(const QString& sql, const QVariantList& values);
    QVariant DateValue(const QString& text) const;
    qint64 InsertReturningId(const QString& sql, const QVariantList& values);

    QSqlDatabase FDb;
    std::unique_ptr<TSqlDialect> FDialect;
    std::unique_ptr<QSqlQuery> FSaveHistory;
    QList<THistoryRecord> FPendingHistory;
};
