#include "TSqlServerDialect.h"

#include <QDateTime>
#include <QRegularExpression>

QString TSqlServerDialect::Limit(const QString& selectWithoutLimit, int rows) const
{
    static const QRegularExpression head(QStringLiteral("^SELECT\\s+(?:(?:DISTINCT|ALL)\\s+)?"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString text = Trimmed(selectWithoutLimit);
    const QRegularExpressionMatch match = head.match(text);
    if (match.hasMatch())
        text.insert(match.capturedEnd(), QStringLiteral("TOP (%1) ").arg(qMax(rows, 0)));
    return text;
}

QString TSqlServerDialect::Now() const
{
    // The server's local time, in whole seconds as on the other engines.
    return QStringLiteral("CAST(GETDATE() AS datetime2(0))");
}

QString TSqlServerDialect::LastInsertIdQuery(const QString&) const
{
    // SCOPE_IDENTITY() is NULL in a new batch and IDENT_CURRENT sees other sessions' inserts;
    // @@IDENTITY is this session's last identity (no triggers insert elsewhere).
    return QStringLiteral("SELECT CAST(@@IDENTITY AS int)");
}

QString TSqlServerDialect::GoodsOverlap(const QString& column, const QString& parameter) const
{
    return QStringLiteral("EXISTS (SELECT 1 FROM dbo.ufn_GetTradeGoods(%1, %2))").arg(column, parameter);
}

QVariant TSqlServerDialect::DateTimeValue(const QDateTime& value) const
{
    // Bound as a timestamp structure: a text would depend on the session's DATEFORMAT.
    return QDateTime(value.date(), QTime(value.time().hour(), value.time().minute(), value.time().second()));
}

QString TSqlServerDialect::Concat(const QStringList& parts) const
{
    // CONCAT() reads NULL as empty text but wants at least two arguments.
    if (parts.size() == 1)
        return QStringLiteral("COALESCE(%1, '')").arg(parts.first());
    return QStringLiteral("CONCAT(%1)").arg(parts.join(QLatin1String(", ")));
}

QString TSqlServerDialect::DayOf(const QString& dateTime) const
{
    return QStringLiteral("CAST(%1 AS date)").arg(dateTime);
}
