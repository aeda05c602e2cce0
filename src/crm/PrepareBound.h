#pragma once

#include <QString>
#include <QVariantList>

class QSqlQuery;

// Prepares Sql on Query and binds Values in order; false when the database
// refuses the statement (Query.lastError() says why).
bool PrepareBound(QSqlQuery& Query, const QString& Sql, const QVariantList& Values);
