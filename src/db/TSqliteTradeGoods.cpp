/*
 * Implements ufn_GetTradeGoods for SQLite as a C callback registered on the connection's native
 * handle. Codes turns one argument into a set of trimmed, case-folded entries, and SharedCodeCount
 * returns the size of the two sets' intersection. SQLite functions belong to one connection, so
 * Register must run on each open connection before SQL calls the function.
 */
#include "TSqliteTradeGoods.h"

#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QStringList>
#include <QVariant>

#include <sqlite3.h>

namespace {

QSet<QString> Codes(sqlite3_value* list)
{
    QSet<QString> codes;
    const void* text = sqlite3_value_text16(list);
    // A NULL argument yields no text, hence an empty set and a count of 0.
    if (!text)
        return codes;
    // The byte count is read after the text call, as SQLite requires, and halved to get UTF-16
    // units.
    const int bytes = sqlite3_value_bytes16(list);
    const QString whole =
        QString::fromUtf16(static_cast<const char16_t*>(text), bytes / static_cast<int>(sizeof(char16_t)));
    for (const QString& entry : whole.split(QLatin1Char(','))) {
        const QString code = entry.trimmed();
        if (!code.isEmpty())
            codes.insert(code.toCaseFolded());
    }
    return codes;
}

void SharedCodeCount(sqlite3_context* context, int, sqlite3_value** arguments)
{
    QSet<QString> first = Codes(arguments[0]);
    const QSet<QString> second = Codes(arguments[1]);
    // With "A,B" and "b,C" the intersection is {b}, so the result is 1.
    sqlite3_result_int(context, static_cast<int>(first.intersect(second).size()));
}

} // namespace

bool TSqliteTradeGoods::Register(QSqlDatabase& db, QString* error)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    // Checking the handle's type name rejects other drivers before the cast below reads the
    // pointer.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) {
        if (error)
            *error = QStringLiteral("ufn_GetTradeGoods needs an open SQLite connection");
        return false;
    }
    sqlite3* connection = *static_cast<sqlite3* const*>(handle.data());
    const int status =
        sqlite3_create_function_v2(connection, "ufn_GetTradeGoods", 2, SQLITE_UTF16 | SQLITE_DETERMINISTIC,
                                   nullptr, &SharedCodeCount, nullptr, nullptr, nullptr);
    if (status != SQLITE_OK) {
        if (error)
            *error = QStringLiteral("cannot register ufn_GetTradeGoods: %1")
                         .arg(QString::fromUtf8(sqlite3_errstr(status)));
        return false;
    }
    return true;
}
