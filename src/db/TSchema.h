#pragma once

#include "TDbEngine.h"

#include <QString>

class QSqlDatabase;
class QSqlQuery;

// Creates the service database: every table, key and index, the operator types, ufn_GetTradeGoods
// (PostgreSQL, SQL Server) and the goods dictionary. The schema files are built into the library.
class TSchema
{
public:
    // Runs the engine's schema file on an open database, then adds the goods the dictionary has
    // and the table lacks. Idempotent: on an existing database it changes nothing and succeeds.
    // All in one transaction: a failure leaves the database as it was.
    static bool Create(QSqlDatabase& db, TDbEngine engine, QString* error = nullptr);

private:
    static bool RunScript(QSqlQuery& query, TDbEngine engine, QString* error);
    static bool AddMissingGoods(QSqlQuery& query, QString* error);
};
