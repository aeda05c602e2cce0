/*
 * Prepares a SQL statement and binds its positional values in a single call.
 */
#include "PrepareBound.h"

#include <QSqlQuery>

bool PrepareBound(QSqlQuery& Query, const QString& Sql, const QVariantList& Values)
{
    if (!Query.prepare(Sql))
        return false;
    for (const QVariant& value : Values)
        Query.addBindValue(value);
    return true;
}
