/*
 * Reads the archive's message tables page by page for a history mode and can clear them. ModeSql
 * turns a mode and its params into one table and one or two disjoint WHERE parts; Count, Page and
 * Clear build their SQL from these parts. For pages after the first, the code keeps keys: the
 * (CreateTime, ID) of every PageSize-th row, oldest first, so a page is a seek from a key plus a
 * short OFFSET. SyncKeys checks the keys against a mark read from the connection. It extends them
 * when this connection only added rows and rebuilds them otherwise. Clear invalidates them.
 */
#include "THistoryPage.h"

#include "EnvLog.h"
#include "TDataManage.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <iterator>

namespace {

// One part of a mode's condition. A mode with an OR in its condition is written
// as disjoint parts, each of which one index reads in page order; their union is
// the design's condition.
struct TPart
{
    // Conditions use positional '?' placeholders; Values holds their bindings in the same order.
    QString Where;
    QVariantList Values;
};

struct TModeSql
{
    QString Table;
    // An unknown mode leaves Parts empty, and each caller treats that as failure.
    QList<TPart> Parts;
};

QString Text(const QString& Value)
{
    // A null QString would bind as NULL, and then "ToUser = ''" and other comparisons would never
    // match.
    return Value.isNull() ? QStringLiteral("") : Value;
}

TModeSql ModeSql(THistoryType Mode, const THistoryParams& Params)
{
    const QVariant room = Params.RoomID;
    const QVariant dept = Text(Params.DeptID);
    const QVariant from = Text(Params.FromUser);
    const QVariant to = Text(Params.ToUser);
    switch (Mode) {
    // Public messages are those with an empty ToUser.
    case HT_PubMes:
        return {QStringLiteral("T_RoomMessages"),
                {{QStringLiteral("ToUser = '' AND RoomID = ? AND DeptID = ?"), {room, dept}}}};
    case HT_AloneMes:
        // (FromUser = u and ToUser not empty) or ToUser = u; the second part leaves out what the first has.
        return {QStringLiteral("T_RoomMessages"),
                {{QStringLiteral("FromUser = ? AND ToUser <> '' AND RoomID = ? AND DeptID = ?"),
                  {from, room, dept}},
                 {QStringLiteral(
                      "ToUser = ? AND RoomID = ? AND DeptID = ? AND NOT (FromUser = ? AND ToUser <> '')"),
                  {from, room, dept, from}}}};
    case HT_ZhiLin:
        return {QStringLiteral("T_OrderHistory"),
                {{QStringLiteral("RoomID = ? AND DeptID = ?"), {room, dept}}}};
    // The conversation in both directions. When from equals to, both parts match the same rows,
    // and the NOT clause keeps them out of the second part.
    case HT_ImMes:
        return {QStringLiteral("T_ImMessages"),
                {{QStringLiteral("FromUser = ? AND ToUser = ?"), {from, to}},
                 {QStringLiteral("FromUser = ? AND ToUser = ? AND NOT (FromUser = ? AND ToUser = ?)"),
                  {to, from, from, to}}}};
    }
    // Reached only for a value outside the enum.
    return {};
}

// ID breaks ties in CreateTime, so the (CreateTime, ID) pairs give the total order the keys depend
// on.
const QLatin1String OldestFirst(" ORDER BY CreateTime, ID");
const QLatin1String NewestFirst(" ORDER BY CreateTime DESC, ID DESC");
const QLatin1String Tables[] = {QLatin1String("T_RoomMessages"), QLatin1String("T_OrderHistory"),
                                QLatin1String("T_ImMessages")};

// Keys built for one set of these four fields are wrong for any other set.
bool SameParams(const THistoryParams& A, const THistoryParams& B)
{
    return A.DeptID == B.DeptID && A.RoomID == B.RoomID && A.FromUser == B.FromUser && A.ToUser == B.ToUser;
}

// Values bind by position; callers concatenate the parts' values in the same order as their SQL.
bool Run(QSqlQuery& Query, const QString& Sql, const QVariantList& Values)
{
    Query.setForwardOnly(true);
    if (!Query.prepare(Sql)) {
        qCDebug(lcEnv) << "history query not prepared:" << Query.lastError().text();
        return false;
    }
    for (int i = 0; i < Values.size(); ++i)
        Query.bindValue(i, Values.at(i));
    if (!Query.exec()) {
        qCDebug(lcEnv) << "history query failed:" << Query.lastError().text();
        return false;
    }
    return true;
}

} // namespace

THistoryPage::THistoryPage(TDataManage& Archive) : FArchive(Archive) {}

bool THistoryPage::HasKeysFor(THistoryType Mode, const THistoryParams& Params) const
{
    // Keys are usable only for the mode and params that built them, and only while FKeysValid
    // holds.
    return FKeysValid && FKeysMode == Mode && SameParams(FKeysParams, Params);
}

bool THistoryPage::ReadMark(TMark& Mark)
{
    // total_changes() counts the rows this connection has inserted, updated or deleted since it
    // opened; data_version changes only when another connection commits.
    QString sql = QStringLiteral("SELECT total_changes(), (SELECT data_version FROM pragma_data_version())");
    for (QLatin1String table : Tables)
        sql += QStringLiteral(", (SELECT max(ID) FROM %1)").arg(table);
    QSqlQuery query(FArchive.GetAdoCon());
    if (!Run(query, sql, {}) || !query.next())
        return false;
    Mark.OwnChanges = query.value(0).toLongLong();
    Mark.OtherChanges = query.value(1).toLongLong();
    // An empty table's max(ID) is NULL and reads as 0, so every row counts as newer than the mark.
    for (int i = 0; i < int(Mark.LastIDs.size()); ++i)
        Mark.LastIDs[size_t(i)] = query.value(2 + i).toLongLong();
    return true;
}

void THistoryPage::Append(const QString& CreateTime, qint64 ID)
{
    // Rows arrive oldest first; with a page size of 3, rows 0, 3, 6 and 9 become keys.
    if (FCount % PageSize == 0)
        FKeys.push_back({CreateTime, ID});
    FNewest = {CreateTime, ID};
    ++FCount;
}

bool THistoryPage::RebuildKeys(THistoryType Mode, const THistoryParams& Params)
{
    const TModeSql mode = ModeSql(Mode, Params);
    if (mode.Parts.isEmpty())
        return false;
    QStringList selects;
    QVariantList values;
    for (const TPart& part : mode.Parts) {
        selects << QStringLiteral("SELECT CreateTime, ID FROM %1 WHERE %2").arg(mode.Table, part.Where);
        values << part.Values;
    }
    QSqlQuery query(FArchive.GetAdoCon());
    if (!Run(query, selects.join(QLatin1String(" UNION ALL ")) + OldestFirst, values))
        return false;
    // The old keys are cleared only after the query succeeded.
    FKeys.clear();
    FCount = 0;
    FNewest = TKey();
    while (query.next())
        Append(query.value(0).toString(), query.value(1).toLongLong());
    return true;
}

bool THistoryPage::AddNewestRows(THistoryType Mode, const THistoryParams& Params, const TMark& Now)
{
    const QSqlDatabase db = FArchive.GetAdoCon();
    // Each row this connection changed since the mark must be an added row still
    // there: then nothing was deleted or updated. Rows above the mark's IDs are
    // found by ID alone, never through a mode's index.
    QStringList counts;
    QVariantList values;
    for (size_t i = 0; i < FMark.LastIDs.size(); ++i) {
        // Rows above the mark are counted across all three tables, because total_changes covers
        // the whole connection.
        counts << QStringLiteral("(SELECT count(*) FROM %1 NOT INDEXED WHERE ID > ?)").arg(Tables[i]);
        values << FMark.LastIDs[i];
    }
    QSqlQuery added(db);
    // If 2 messages were saved and none deleted since the mark, OwnChanges grew by 2 and the count
    // is 2; a delete or update breaks the equality.
    if (!Run(added, QLatin1String("SELECT ") + counts.join(QLatin1String(" + ")), values) || !added.next() ||
        added.value(0).toLongLong() != Now.OwnChanges - FMark.OwnChanges)
        return false;

    const TModeSql mode = ModeSql(Mode, Params);
    const size_t table =
        size_t(std::find(std::begin(Tables), std::end(Tables), mode.Table) - std::begin(Tables));
    // A table not in Tables gives an index past the end and fails here.
    if (mode.Parts.isEmpty() || table >= FMark.LastIDs.size())
        return false;
    QStringList selects;
    values.clear();
    for (const TPart& part : mode.Parts) {
        // The third column uses SQLite's row-value comparison; it is true when the row sorts after
        // the newest key already appended.
        selects << QStringLiteral("SELECT CreateTime, ID, (CreateTime, ID) > (?, ?) FROM %1 NOT INDEXED "
                                  "WHERE ID > ? AND %2")
                       .arg(mode.Table, part.Where);
        // The bindings follow the '?' order: FNewest's pair, the mark's last ID for the table,
        // then the part's own values.
        values << FNewest.CreateTime << FNewest.ID << FMark.LastIDs[table] << part.Values;
    }
    QSqlQuery rows(db);
    if (!Run(rows, selects.join(QLatin1String(" UNION ALL ")) + OldestFirst, values))
        return false;
    // Rows are collected first, so a rejected batch leaves the keys as they were.
    std::vector<TKey> newest;
    while (rows.next()) {
        // A row older than the newest known one lands between the keys.
        if (!rows.value(2).toBool())
            return false;
        newest.push_back({rows.value(0).toString(), rows.value(1).toLongLong()});
    }
    for (const TKey& key : newest)
        Append(key.CreateTime, key.ID);
    return true;
}

bool THistoryPage::SyncKeys(THistoryType Mode, const THistoryParams& Params)
{
    // A closed archive leaves the keys and the mark untouched.
    if (!FArchive.GetAdoCon().isOpen())
        return false;
    // The mark is read before the rows: a change made meanwhile shows at the next read.
    TMark now;
    if (!ReadMark(now)) {
        FKeysValid = false;
        return false;
    }
    // The keys are reused only when they match this mode, no other connection has committed, and
    // this connection has either changed nothing or only appended rows that AddNewestRows could
    // take.
    if (HasKeysFor(Mode, Params) && now.OtherChanges == FMark.OtherChanges &&
        (now.OwnChanges == FMark.OwnChanges || AddNewestRows(Mode, Params, now))) {
        FMark = now;
        return true;
    }
    // The mode, params and mark are stored only when the rebuild succeeds.
    FKeysValid = RebuildKeys(Mode, Params);
    if (FKeysValid) {
        FKeysMode = Mode;
        FKeysParams = Params;
        FMark = now;
    }
    return FKeysValid;
}

int THistoryPage::Count(THistoryType Mode, const THistoryParams& Params)
{
    const QSqlDatabase db = FArchive.GetAdoCon();
    if (!db.isOpen())
        return 0;
    // Keys of this mode are kept up to date more cheaply than a count.
    if (HasKeysFor(Mode, Params) && SyncKeys(Mode, Params))
        return FCount;
    const TModeSql mode = ModeSql(Mode, Params);
    if (mode.Parts.isEmpty())
        return 0;
    QStringList counts;
    QVariantList values;
    for (const TPart& part : mode.Parts) {
        // The parts are disjoint, so the sum of their counts is the count of their union.
        counts << QStringLiteral("(SELECT count(ID) FROM %1 WHERE %2)").arg(mode.Table, part.Where);
        values << part.Values;
    }
    QSqlQuery query(db);
    if (!Run(query, QLatin1String("SELECT ") + counts.join(QLatin1String(" + ")), values) || !query.next())
        return 0;
    return query.value(0).toInt();
}

int THistoryPage::PageCount(THistoryType Mode, const THistoryParams& Params)
{
    // Ceiling division: with a page size of 20, 41 rows make 3 pages and 0 rows make 0.
    return (Count(Mode, Params) + PageSize - 1) / PageSize;
}

QList<QSqlRecord> THistoryPage::Page(THistoryType Mode, const THistoryParams& Params, int PageIndex)
{
    QList<QSqlRecord> rows;
    const QSqlDatabase db = FArchive.GetAdoCon();
    const TModeSql mode = ModeSql(Mode, Params);
    // Pages are numbered from 1, page 1 being the newest.
    if (PageIndex < 1 || !db.isOpen() || mode.Parts.isEmpty())
        return rows;

    // Page 1 is the top of the index, read newest first.
    int limit = PageSize;
    int skip = 0;
    QString order = NewestFirst;
    QString from;
    QVariantList key;
    if (PageIndex > 1) {
        // A page past the last one comes back empty.
        if (!SyncKeys(Mode, Params) || PageIndex > (FCount + PageSize - 1) / PageSize)
            return rows;
        // The page's newest and oldest rows, counted from the oldest; read from
        // the key at or below the oldest, skipping what lies between.
        const int newest = FCount - 1 - (PageIndex - 1) * PageSize;
        const int oldest = std::max(0, newest - PageSize + 1);
        const TKey& start = FKeys[size_t(oldest / PageSize)];
        limit = newest - oldest + 1;
        skip = oldest % PageSize;
        order = OldestFirst;
        // '>=' includes the key's own row, which is why skip counts from it.
        from = QStringLiteral(" AND (CreateTime, ID) >= (?, ?)");
        key = {start.CreateTime, start.ID};
    }

    QStringList selects;
    QVariantList values;
    for (const TPart& part : mode.Parts) {
        selects << QStringLiteral("SELECT * FROM %1 WHERE %2").arg(mode.Table, part.Where) + from + order;
        // Each part binds its own values and then the key, in the order of its placeholders.
        values << part.Values << key;
    }
    const QString page = QStringLiteral(" LIMIT %1 OFFSET %2").arg(limit).arg(skip);
    QString sql;
    if (selects.size() == 1) {
        sql = selects.first() + page;
    } else {
        // Each part reads no further than the page can reach, in the order of its index.
        for (QString& select : selects)
            select = QStringLiteral("SELECT * FROM (%1 LIMIT %2)").arg(select).arg(skip + limit);
        sql = selects.join(QLatin1String(" UNION ALL ")) + order + page;
    }
    QSqlQuery query(db);
    if (!Run(query, sql, values))
        return rows;
    while (query.next())
        rows << query.record();
    // Page 1 is read newest first and reversed, so every page comes back oldest first.
    if (PageIndex == 1)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

bool THistoryPage::Clear(THistoryType Mode, const THistoryParams& Params)
{
    const QSqlDatabase db = FArchive.GetAdoCon();
    const TModeSql mode = ModeSql(Mode, Params);
    if (!db.isOpen() || mode.Parts.isEmpty())
        return false;
    QStringList conditions;
    QVariantList values;
    for (const TPart& part : mode.Parts) {
        // Each part is parenthesized before the OR join, and the values stay in the same order.
        conditions << QLatin1Char('(') + part.Where + QLatin1Char(')');
        values << part.Values;
    }
    // The keys are dropped before the delete, whatever its outcome, so the next paged read
    // rebuilds them.
    FKeysValid = false;
    QSqlQuery query(db);
    return Run(
        query,
        QStringLiteral("DELETE FROM %1 WHERE %2").arg(mode.Table, conditions.join(QLatin1String(" OR "))),
        values);
}
