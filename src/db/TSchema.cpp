/*
 * Creates the schema in one transaction. Create starts it, RunScript executes each statement of
 * the engine's bundled SQL script, and AddMissingGoods inserts the goods dictionary rows t_goods
 * lacks; Create then commits, or rolls back everything on the first failure and leaves a message
 * in error. Both steps share the one QSqlQuery that Create makes, and each step finishes it before
 * reusing it.
 */
#include "TSchema.h"

#include "TSqlScript.h"

#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <optional>

namespace {

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

QString ScriptFile(TDbEngine engine)
{
    // SqlServer and any value outside the three cases fall through to the SQL Server script.
    switch (engine) {
    case TDbEngine::Sqlite:
        return QStringLiteral(":/kv_db/schema/sqlite.sql");
    case TDbEngine::Postgres:
        return QStringLiteral(":/kv_db/schema/postgres.sql");
    case TDbEngine::SqlServer:
        break;
    }
    return QStringLiteral(":/kv_db/schema/sqlserver.sql");
}

std::optional<QString> ReadResource(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        SetError(error, QStringLiteral("%1 is missing from the program").arg(path));
        return std::nullopt;
    }
    return QString::fromUtf8(file.readAll());
}

// The start of a statement, enough to tell which one failed.
QString Headline(const QString& statement)
{
    QString line = statement.simplified();
    // simplified puts a multi-line statement on one line; a 120-character one becomes its first 77
    // characters plus "...", 80 in all.
    return line.size() > 80 ? line.left(77) + QLatin1String("...") : line;
}

} // namespace

bool TSchema::Create(QSqlDatabase& db, TDbEngine engine, QString* error)
{
    if (!db.isOpen()) {
        SetError(error, QStringLiteral("the database is not open"));
        return false;
    }
    if (!db.transaction()) {
        SetError(error, QStringLiteral("cannot start a transaction: %1").arg(db.lastError().text()));
        return false;
    }
    // One query for every step, alive until after a rollback: PostgreSQL refuses to free a
    // prepared statement inside a failed transaction.
    QSqlQuery query(db);
    // The goods step comes second because it reads and fills t_goods, which must exist by then;
    // either failure undoes the script's work too.
    if (!RunScript(query, engine, error) || !AddMissingGoods(query, error)) {
        query.finish();
        db.rollback();
        return false;
    }
    query.finish();
    if (!db.commit()) {
        SetError(error, QStringLiteral("cannot commit the schema: %1").arg(db.lastError().text()));
        // A failed commit may leave the transaction open, so it is rolled back explicitly.
        db.rollback();
        return false;
    }
    return true;
}

bool TSchema::RunScript(QSqlQuery& query, TDbEngine engine, QString* error)
{
    const std::optional<QString> script = ReadResource(ScriptFile(engine), error);
    if (!script)
        return false;
    // The first failing statement stops the run, and the message names its start so the failing
    // step can be found in the script.
    for (const QString& statement : TSqlScript::Statements(*script)) {
        if (!query.exec(statement)) {
            SetError(error, QStringLiteral("schema step failed (%1): %2")
                                .arg(Headline(statement), query.lastError().text()));
            return false;
        }
    }
    return true;
}

bool TSchema::AddMissingGoods(QSqlQuery& query, QString* error)
{
    const std::optional<QString> dictionary = ReadResource(QStringLiteral(":/kv_db/seed/goods.tsv"), error);
    if (!dictionary)
        return false;
    if (!query.exec(QStringLiteral("SELECT typeen FROM t_goods"))) {
        SetError(error, QStringLiteral("cannot read t_goods: %1").arg(query.lastError().text()));
        return false;
    }
    // Codes already in the table are skipped below, so existing goods rows are kept and only new
    // dictionary entries are inserted.
    QSet<QString> present;
    while (query.next())
        present.insert(query.value(0).toString());
    query.finish();

    if (!query.prepare(
            QStringLiteral("INSERT INTO t_goods (typeen, type, belong, unit) VALUES (?, ?, ?, ?)"))) {
        SetError(error, QStringLiteral("cannot add goods: %1").arg(query.lastError().text()));
        return false;
    }
    // Counting from 1 makes the number in an error message match the dictionary's line.
    const QStringList lines = dictionary->split(QLatin1Char('\n'));
    for (int number = 1; number <= lines.size(); ++number) {
        const QString& line = lines.at(number - 1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        bool numeric = false;
        // value(3) gives an empty string when the line has fewer than four fields, so toInt fails
        // instead of reading past the list; "A\tB\tC\t2" gives unit 2.
        const int unit = fields.value(3).toInt(&numeric);
        if (fields.size() != 4 || fields.at(0).isEmpty() || !numeric) {
            SetError(
                error,
                QStringLiteral("goods dictionary line %1 is not CODE, NAME, EXCHANGE, UNIT").arg(number));
            return false;
        }
        if (present.contains(fields.at(0)))
            continue;
        // The statement is prepared once before the loop; positions follow the INSERT's column
        // order.
        query.bindValue(0, fields.at(0));
        query.bindValue(1, fields.at(1));
        query.bindValue(2, fields.at(2));
        query.bindValue(3, unit);
        if (!query.exec()) {
            SetError(error,
                     QStringLiteral("cannot add goods %1: %2").arg(fields.at(0), query.lastError().text()));
            return false;
        }
    }
    return true;
}
