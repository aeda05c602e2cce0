/*
 * Writes the SQL fragments for SQLite. It relies on SQLite's built-in date and text functions and
 * on ufn_GetTradeGoods being registered on the connection as a scalar function.
 */
#include "TSqliteDialect.h"

#include <QDateTime>

QString TSqliteDialect::Limit(const QString& selectWithoutLimit, int rows) const
{
    // A negative count is clamped, so rows = -3 gives " LIMIT 0" and no rows.
    return Trimmed(selectWithoutLimit) + QStringLiteral(" LIMIT %1").arg(qMax(rows, 0));
}

QString TSqliteDialect::Now() const
{
    // 'localtime' shifts SQLite's UTC clock to local time, giving text in the same form as
    // IsoText, so the two compare as text.
    return QStringLiteral("datetime('now', 'localtime')");
}

QString TSqliteDialect::LastInsertIdQuery(const QString&) const
{
    return QStringLiteral("SELECT last_insert_rowid()");
}

QString TSqliteDialect::GoodsOverlap(const QString& column, const QString& parameter) const
{
    // Scalar here: the number of shared codes.
    return QStringLiteral("ufn_GetTradeGoods(%1, %2) > 0").arg(column, parameter);
}

QVariant TSqliteDialect::DateTimeValue(const QDateTime& value) const
{
    return IsoText(value);
}

QString TSqliteDialect::Concat(const QStringList& parts) const
{
    QStringList texts;
    for (const QString& part : parts)
        texts.append(QStringLiteral("coalesce(%1, '')").arg(part));
    // For parts a and b this gives "(coalesce(a, '') || coalesce(b, ''))"; the parentheses keep
    // the result a single operand.
    return u'(' + texts.join(QLatin1String(" || ")) + u')';
}

QString TSqliteDialect::DayOf(const QString& dateTime) const
{
    // The stored text "yyyy-MM-dd HH:mm:ss" cut to "yyyy-MM-dd".
    return QStringLiteral("date(%1)").arg(dateTime);
}
