#pragma once

#include <QString>
#include <QVariantList>

// A piece of a WHERE clause with its bound values, in order. Empty Sql means
// no condition.
struct TSqlCondition
{
    QString Sql;
    QVariantList Values;
};
