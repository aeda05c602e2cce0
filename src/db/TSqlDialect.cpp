/*
 * Builds the dialect object for an engine and holds the statement and date-time text helpers that
 * the dialects share.
 */
#include "TSqlDialect.h"

#include "TPostgresDialect.h"
#include "TSqlServerDialect.h"
#include "TSqliteDialect.h"

#include <QDateTime>

// SQLite and PostgreSQL get their own dialects; SqlServer, and any value outside the enum, falls
// through to the SQL Server dialect.
std::unique_ptr<TSqlDialect> TSqlDialect::For(TDbEngine engine)
{
    switch (engine) {
    case TDbEngine::Sqlite:
        return std::make_unique<TSqliteDialect>();
    case TDbEngine::Postgres:
        return std::make_unique<TPostgresDialect>();
    case TDbEngine::SqlServer:
        break;
    }
    return std::make_unique<TSqlServerDialect>();
}

QString TSqlDialect::Trimmed(const QString& statement)
{
    QString text = statement.trimmed();
    // Each pass chops one ';' and trims again, so "SELECT 1 ; ; " becomes "SELECT 1".
    while (text.endsWith(QLatin1Char(';')))
        text = text.chopped(1).trimmed();
    return text;
}

QString TSqlDialect::IsoText(const QDateTime& value)
{
    // The value is written as given, with no zone conversion, and its milliseconds are dropped.
    return value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}
