// Build-time tool: make_archive_template SCHEMA.sql OUTPUT.mdb
// Runs the archive schema into a new SQLite file and puts it at OUTPUT in one
// rename, so an interrupted build never leaves a half template that looks made.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <cstdio>

namespace {

int Fail(const QString& Message)
{
    std::fprintf(stderr, "make_archive_template: %s\n", qUtf8Printable(Message));
    return 1;
}

// Statements end with ';'; "--" starts a comment running to the end of the line.
QStringList Statements(const QString& Script)
{
    QStringList lines;
    for (const QString& line : Script.split(u'\n')) {
        const qsizetype comment = line.indexOf(QLatin1String("--"));
        lines << (comment < 0 ? line : line.left(comment));
    }
    QStringList statements;
    for (const QString& statement : lines.join(u'\n').split(u';')) {
        if (!statement.trimmed().isEmpty())
            statements << statement.trimmed();
    }
    return statements;
}

bool RemoveDatabaseFiles(const QString& File)
{
    bool removed = true;
    for (const QString& suffix :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")}) {
        if (QFileInfo::exists(File + suffix))
            removed = QFile::remove(File + suffix) && removed;
    }
    return removed;
}

QString CreateDatabase(const QString& File, const QStringList& Statements)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("template"));
    db.setDatabaseName(File);
    if (!db.open())
        return db.lastError().text();
    QString error;
    {
        QSqlQuery query(db);
        for (const QString& statement : Statements) {
            if (!query.exec(statement)) {
                error = statement + QLatin1String(": ") + query.lastError().text();
                break;
            }
        }
    }
    // Closing the last connection checkpoints the log into the file and removes it.
    db.close();
    return error;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return Fail(QStringLiteral("usage: make_archive_template SCHEMA.sql OUTPUT.mdb"));
    const QString schemaFile = args.at(1);
    const QString output = QFileInfo(args.at(2)).absoluteFilePath();

    QFile schema(schemaFile);
    if (!schema.open(QIODevice::ReadOnly))
        return Fail(schemaFile + QLatin1String(": ") + schema.errorString());
    const QStringList statements = Statements(QString::fromUtf8(schema.readAll()));
    if (statements.isEmpty())
        return Fail(schemaFile + QLatin1String(": no statements"));

    if (!QDir().mkpath(QFileInfo(output).absolutePath()))
        return Fail(QStringLiteral("cannot create the folder of ") + output);
    const QString temporary = output + QLatin1String(".new");
    if (!RemoveDatabaseFiles(temporary))
        return Fail(QStringLiteral("cannot remove ") + temporary);
    const QString error = CreateDatabase(temporary, statements);
    QSqlDatabase::removeDatabase(QStringLiteral("template"));
    if (!error.isEmpty()) {
        RemoveDatabaseFiles(temporary);
        return Fail(error);
    }
    if (!RemoveDatabaseFiles(output) || !QFile::rename(temporary, output))
        return Fail(QStringLiteral("cannot replace ") + output);
    return 0;
}
