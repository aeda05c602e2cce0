/*
 * Supplies PostgreSQL's SQL text for the operations whose syntax differs between engines; each
 * method only builds a string or value and runs nothing.
 */
#include "TPostgresDialect.h"

#include <QDateTime>

QString TPostgresDialect::Limit(const QString& selectWithoutLimit, int rows) const
{
    // A negative row count is clamped, e.g. -5 gives " LIMIT 0".
    return Trimmed(selectWithoutLimit) + QStringLiteral(" LIMIT %1").arg(qMax(rows, 0));
}

QString TPostgresDialect::Now() const
{
    // Local time without time zone, rounded to whole seconds.
    return QStringLiteral("LOCALTIMESTAMP(0)");
}

QString TPostgresDialect::LastInsertIdQuery(const QString&) const
{
    // The session's last identity value, whatever the sequence's name.
    return QStringLiteral("SELECT lastval()");
}

QString TPostgresDialect::GoodsOverlap(const QString& column, const QString& parameter) const
{
    // True when the set-returning function yields at least one row; both arguments are pasted in
    // as SQL text, not bound.
    return QStringLiteral("EXISTS (SELECT 1 FROM ufn_GetTradeGoods(%1, %2))").arg(column, parameter);
}

QVariant TPostgresDialect::DateTimeValue(const QDateTime& value) const
{
    return IsoText(value);
}

QString TPostgresDialect::Concat(const QStringList& parts) const
{
    // concat() skips NULL arguments.
    return QStringLiteral("concat(%1)").arg(parts.join(QLatin1String(", ")));
}

QString TPostgresDialect::DayOf(const QString& dateTime) const
{
    // Drops the time part.
    return QStringLiteral("CAST(%1 AS date)").arg(dateTime);
}
