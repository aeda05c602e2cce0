#pragma once

#include <QStringList>

// Cuts a schema file into the pieces a driver executes one at a time. A script with lines that
// read "GO" is cut only there (SQL Server batches, which may hold several statements and
// function bodies); any other script is cut at each ';' outside quotes, comments and
// PostgreSQL $tag$ bodies. Pieces holding nothing but comments are dropped.
class TSqlScript
{
public:
    static QStringList Statements(const QString& script);

private:
    static QStringList Batches(const QStringList& lines);
    static QStringList SplitAtSemicolons(const QString& script);
};
