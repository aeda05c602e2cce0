#pragma once

#include "TDbEngine.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class QDateTime;

// What differs between the engines in the SQL the CRM and the server write. Everything else is
// written once: unquoted names, flags bound as 0/1 and compared with "= 1", values always bound.
class TSqlDialect
{
public:
    static std::unique_ptr<TSqlDialect> For(TDbEngine engine);

    virtual ~TSqlDialect() = default;

    virtual TDbEngine Engine() const = 0;
    // The statement, which must start with SELECT, limited to its first rows.
    virtual QString Limit(const QString& selectWithoutLimit, int rows) const = 0;
    // The current local date-time, to one second.
    virtual QString Now() const = 0;
    // Run on the same connection right after an INSERT into table: one row, one column, the identity
    // the insert got. QSqlQuery::lastInsertId only works on SQLite (QPSQL gives OIDs, QODBC nothing).
    virtual QString LastInsertIdQuery(const QString& table) const = 0;
    // A condition true when the comma list in column shares a goods code with the comma list bound
    // as parameter (e.g. ":goods"), through ufn_GetTradeGoods.
    virtual QString GoodsOverlap(const QString& column, const QString& parameter) const = 0;
    // How to bind a date-time: SQLite keeps text "yyyy-MM-dd HH:mm:ss" (which sorts and compares
    // with Now()); PostgreSQL gets the same text because QPSQL would shift a QDateTime to UTC.
    virtual QVariant DateTimeValue(const QDateTime& value) const = 0;
    // The texts of the SQL expressions joined into one; a NULL part counts as empty text (a plain
    // "||" or "+" would make the whole text NULL).
    virtual QString Concat(const QStringList& parts) const = 0;
    // The calendar day of a date-time expression, for grouping by day; it reads back as a date.
    virtual QString DayOf(const QString& dateTime) const = 0;

protected:
    // The statement without trailing blanks and ';', ready for a clause to be appended.
    static QString Trimmed(const QString& statement);
    static QString IsoText(const QDateTime& value);
};
