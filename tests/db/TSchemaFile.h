#pragma once

#include <QMap>
#include <QSet>
#include <QStringList>

// What a schema file declares, with names in lower case and column types reduced to one kind per
// engine-neutral type ("id", "int", "bigint", "flag", "text", "datetime", "varchar(n)"), so the
// three engines' files can be compared.
class TSchemaFile
{
public:
    struct TColumn
    {
        QString Name;
        QString Kind;
        bool operator==(const TColumn& other) const { return Name == other.Name && Kind == other.Kind; }
    };

    static TSchemaFile Parse(const QString& text);
    static QString ReadResource(const QString& path);

    QMap<QString, QList<TColumn>> Columns;    // table -> columns in order
    QMap<QString, QSet<QString>> PrimaryKeys; // table -> key columns
    QMap<QString, QString> Indexes;           // index -> "table(col, col)"
    QSet<QString> Functions;
    QMap<int, QString> OperatorTypes; // seeded T_OperType rows
    QStringList UnknownTypes;         // "table.column type" the parser could not classify
};
