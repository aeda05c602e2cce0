#pragma once

#include <QString>

class QSqlDatabase;

// ufn_GetTradeGoods(list1, list2) for SQLite, where SQL cannot define it: a scalar C function
// giving the number of goods codes the two comma lists share (the other engines return one row
// per shared code; TSqlDialect::GoodsOverlap hides the difference). Entries compare whole,
// trimmed and without regard to case; empty entries and NULL lists share nothing.
class TSqliteTradeGoods
{
public:
    // db must be an open QSQLITE connection.
    static bool Register(QSqlDatabase& db, QString* error = nullptr);
};
