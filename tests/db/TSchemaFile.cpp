/*
 * Reads a schema script, which ReadResource returns as UTF-8 text or as an empty string when the
 * file cannot be opened. Parse then turns the script into lookup tables with regular expressions.
 * For each CREATE TABLE it records the columns with a normalised kind from Kind, the primary key
 * columns from inline or table-level clauses, and any column whose type Kind does not know.
 * Indexes, function names and number-text pairs are collected in separate passes over the whole
 * text. Table, column, index and function names are lowercased, so lookups need lowercase keys.
 */
#include "TSchemaFile.h"

#include <QFile>
#include <QRegularExpression>

namespace {

// Lowercases the type and checks identity markers before clauses are removed, so "integer primary
// key autoincrement" gives id, not int. Other types lose not null, primary key and one default
// token, so "INT NOT NULL DEFAULT 0" becomes int. bigint and varchar(n) come back verbatim, and
// anything else comes back as an empty string.
QString Kind(QString type)
{
    type = type.toLower();
    if (type.contains(QLatin1String("autoincrement")) || type.contains(QLatin1String("identity")))
        return QStringLiteral("id");
    static const QRegularExpression clauses(QStringLiteral("\\b(not null|primary key|default \\S+)"));
    type = type.remove(clauses).simplified();
    if (type == QLatin1String("int") || type == QLatin1String("integer"))
        return QStringLiteral("int");
    if (type == QLatin1String("smallint") || type == QLatin1String("bit"))
        return QStringLiteral("flag");
    if (type == QLatin1String("text") || type == QLatin1String("varchar(max)"))
        return QStringLiteral("text");
    if (type == QLatin1String("datetime") || type == QLatin1String("timestamp"))
        return QStringLiteral("datetime");
    if (type == QLatin1String("bigint") ||
        QRegularExpression(QStringLiteral("^varchar\\(\\d+\\)$")).match(type).hasMatch())
        return type;
    return QString();
}

// Splits a comma list and lowercases each trimmed name: "A, b" gives {a, b}.
QSet<QString> NameSet(const QString& list)
{
    QSet<QString> names;
    for (const QString& name : list.split(QLatin1Char(',')))
        names.insert(name.trimmed().toLower());
    return names;
}

} // namespace

QString TSchemaFile::ReadResource(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TSchemaFile TSchemaFile::Parse(const QString& text)
{
    TSchemaFile schema;
    // A table body ends at the first line that starts with ");", so the closing parenthesis must
    // sit on its own line.
    static const QRegularExpression table(
        QStringLiteral("CREATE TABLE (?:IF NOT EXISTS )?(\\w+) \\((.*?)\\n\\);"),
        QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression column(QStringLiteral("^\\s*(\\w+)\\s+(.*?),?$"));
    static const QRegularExpression tableKey(QStringLiteral("^\\s*PRIMARY KEY \\(([^)]*)\\)"));
    for (const QRegularExpressionMatch& t : table.globalMatch(text)) {
        const QString name = t.captured(1).toLower();
        // Taking the entry here makes a table appear in Columns even when none of its lines parse
        // as columns.
        QList<TColumn>& columns = schema.Columns[name];
        for (const QString& line : t.captured(2).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Table-level keys are tested first, because such a line would also match the column
            // pattern as a column named primary.
            if (const QRegularExpressionMatch key = tableKey.match(line); key.hasMatch()) {
                schema.PrimaryKeys[name].unite(NameSet(key.captured(1)));
                continue;
            }
            const QRegularExpressionMatch c = column.match(line);
            if (!c.hasMatch())
                continue;
            const QString columnName = c.captured(1).toLower();
            const QString kind = Kind(c.captured(2));
            // A column with an unknown type is still appended with an empty kind, and is also
            // reported as "table.column type".
            if (kind.isEmpty())
                schema.UnknownTypes.append(name + QLatin1Char('.') + columnName + QLatin1Char(' ') +
                                           c.captured(2));
            columns.append({columnName, kind});
            if (c.captured(2).contains(QLatin1String("PRIMARY KEY"), Qt::CaseInsensitive))
                schema.PrimaryKeys[name].insert(columnName);
        }
    }
    static const QRegularExpression index(
        QStringLiteral("CREATE INDEX (?:IF NOT EXISTS )?(\\w+) ON (\\w+) \\(([^)]*)\\)"));
    for (const QRegularExpressionMatch& i : index.globalMatch(text)) {
        QStringList columns = i.captured(3).toLower().split(QLatin1Char(','));
        for (QString& c : columns)
            c = c.trimmed();
        // An index is stored as table(col, col), so "ON T (A,B)" gives t(a, b).
        schema.Indexes.insert(i.captured(1).toLower(), i.captured(2).toLower() + QLatin1Char('(') +
                                                           columns.join(QLatin1String(", ")) +
                                                           QLatin1Char(')'));
    }
    static const QRegularExpression function(
        QStringLiteral("CREATE (?:OR REPLACE |OR ALTER )?FUNCTION (?:dbo\\.)?(\\w+)"));
    for (const QRegularExpressionMatch& f : function.globalMatch(text))
        schema.Functions.insert(f.captured(1).toLower());
    // Matches every "(number, 'text')" or N'text' pair anywhere in the script, not only inside one
    // statement.
    static const QRegularExpression operatorType(QStringLiteral("\\((\\d+), N?'([^']+)'\\)"));
    for (const QRegularExpressionMatch& o : operatorType.globalMatch(text))
        schema.OperatorTypes.insert(o.captured(1).toInt(), o.captured(2));
    return schema;
}
