#include "TDataManage.h"

#include "EnvLog.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUrl>

#include <atomic>

namespace {

const QString RoomMessageInsert =
    QStringLiteral("insert into T_RoomMessages(FromUser,ToUser,CreateTime,Content,RoomID,DeptID,font,"
                   "FromNickName) values(:a,:b,:c,:d,:e,:f,:g,:h)");
const QString RoomOrderInsert =
    QStringLiteral("insert into T_OrderHistory(RoomID,UserID,DeptID,CreateTime,Content,ContentCode,font,"
                   "FromNickName) values(:a,:b,:c,:d,:e,:f,:g,:h)");
const QString ImMessageInsert =
    QStringLiteral("insert into T_ImMessages(FromUser,ToUser,CreateTime,Content,font,FromNickName) "
                   "values(:a,:b,:c,:d,:e,:f)");

QString NewConnectionName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("kv_archive_%1").arg(++counter);
}

// A null QString would be bound as NULL; the archive keeps empty texts (the
// viewer finds public messages by ToUser = '').
QString Text(const QString& Value)
{
    return Value.isNull() ? QStringLiteral("") : Value;
}

// "mode=rw" opens an existing file only: QSQLITE would otherwise create an empty
// database, and a user without a template must get no archive at all.
QString OpenExistingUri(const QString& File)
{
    return QUrl::fromLocalFile(File).toString(QUrl::FullyEncoded) + QLatin1String("?mode=rw");
}

} // namespace

TDataManage::TDataManage(const TPathInfo& Paths) : FPaths(Paths), FConnectionName(NewConnectionName())
{
    FAdoCon = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
    // A second client of the same user may hold the file for a moment; the UI
    // thread waits at most this long before the save is given up.
    FAdoCon.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=2000"));
}

TDataManage::~TDataManage()
{
    FRoomMessageInsert.reset();
    FRoomOrderInsert.reset();
    FImMessageInsert.reset();
    FAdoCon.close();
    FAdoCon = QSqlDatabase();
    QSqlDatabase::removeDatabase(FConnectionName);
}

QSqlDatabase TDataManage::GetAdoCon()
{
    if (FAdoCon.isOpen())
        return FAdoCon;
    const QString file = FPaths.GetUserDataFile(FUserID);
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return FAdoCon;
    FAdoCon.setDatabaseName(OpenExistingUri(file));
    if (!FAdoCon.open()) {
        qCDebug(lcEnv) << "archive not opened:" << FAdoCon.lastError().text();
        return FAdoCon;
    }
    // The first statement reads the file: something that is not a database fails here.
    // Under WAL a commit does not wait for the disk; it syncs at checkpoints.
    bool usable = false;
    {
        QSqlQuery pragma(FAdoCon);
        usable = pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL")) &&
                 pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        if (!usable)
            qCDebug(lcEnv) << "archive not usable:" << pragma.lastError().text();
    }
    if (!usable)
        FAdoCon.close();
    return FAdoCon;
}

QSqlQuery* TDataManage::Statement(std::optional<QSqlQuery>& Query, const QString& Text)
{
    if (Query)
        return &*Query;
    QSqlDatabase db = GetAdoCon();
    if (!db.isOpen())
        return nullptr;
    Query.emplace(db);
    Query->setForwardOnly(true);
    if (!Query->prepare(Text)) {
        qCDebug(lcEnv) << "archive insert not prepared:" << Query->lastError().text();
        Query.reset();
        return nullptr;
    }
    return &*Query;
}

void TDataManage::Execute(QSqlQuery& Query)
{
    if (!Query.exec())
        qCDebug(lcEnv) << "archive insert failed:" << Query.lastError().text();
    // Resets the statement, keeping it prepared for the next message.
    Query.finish();
}

void TDataManage::SaveRoomMessage(const TMessageItem& Item)
{
    QSqlQuery* query = Statement(FRoomMessageInsert, RoomMessageInsert);
    if (!query)
        return;
    query->bindValue(0, Text(Item.FromUser));
    query->bindValue(1, Text(Item.ToUser));
    query->bindValue(2, Text(Item.CreateDate));
    query->bindValue(3, Text(Item.Content));
    query->bindValue(4, Item.RoomID);
    query->bindValue(5, Text(Item.Deptid));
    query->bindValue(6, Text(Item.FontString));
    query->bindValue(7, Text(Item.FromNickName));
    Execute(*query);
}

void TDataManage::SaveRoomOrder(const TOrderItem& Item)
{
    QSqlQuery* query = Statement(FRoomOrderInsert, RoomOrderInsert);
    if (!query)
        return;
    query->bindValue(0, Item.RoomID);
    query->bindValue(1, Text(Item.FromUser));
    query->bindValue(2, Text(Item.Deptid));
    query->bindValue(3, Text(Item.CreateDate));
    query->bindValue(4, Text(Item.Content));
    query->bindValue(5, Text(Item.HideString));
    query->bindValue(6, Text(Item.FontString));
    query->bindValue(7, Text(Item.FromNickName));
    Execute(*query);
}

void TDataManage::SaveIMMessage(const TMessageItem& Item)
{
    QSqlQuery* query = Statement(FImMessageInsert, ImMessageInsert);
    if (!query)
        return;
    query->bindValue(0, Text(Item.FromUser));
    query->bindValue(1, Text(Item.ToUser));
    query->bindValue(2, Text(Item.CreateDate));
    query->bindValue(3, Text(Item.Content));
    query->bindValue(4, Text(Item.FontString));
    query->bindValue(5, Text(Item.FromNickName));
    Execute(*query);
}

bool TDataManage::EnsureUserDataFile(const TPathInfo& Paths, const QString& UserID)
{
    const QString target = Paths.GetUserDataFile(UserID);
    if (target.isEmpty())
        return false;
    if (QFileInfo::exists(target))
        return true;
    const QString source = Paths.RecordDataFile();
    if (!QFileInfo(source).isFile())
        return false;
    // A log left by an archive deleted by hand would be replayed into the fresh copy.
    for (QLatin1String suffix : {QLatin1String("-wal"), QLatin1String("-shm"), QLatin1String("-journal")})
        QFile::remove(target + suffix);
    // QFile::copy writes a temporary file and renames it: no half archive is left behind.
    if (!QFile::copy(source, target)) {
        qCDebug(lcEnv) << "archive template not copied";
        return false;
    }
    // An installed template may be read-only; the user's copy is written to.
    QFile::setPermissions(target, QFile::permissions(target) | QFile::ReadOwner | QFile::WriteOwner);
    return true;
}
