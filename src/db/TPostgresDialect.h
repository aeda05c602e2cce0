/*
 * The PostgreSQL flavour of TSqlDialect: it reports TDbEngine::Postgres and returns the
 * engine-specific SQL fragments and bound values; it has no fields, so all its methods are const
 * and stateless.
 */
#pragma once

#include "TSqlDialect.h"

class TPostgresDialect : public TSqlDialect
{
public:
    TDbEngine Engine() const override { return TDbEngine::Postgres; }
    QString Limit(const QString& selectWithoutLimit, int rows) const override;
    QString Now() const override;
    QString LastInsertIdQuery(const QString& table) const override;
    QString GoodsOverlap(const QString& column, const QString& parameter) const override;
    QVariant DateTimeValue(const QDateTime& value) const override;
    QString Concat(const QStringList& parts) const override;
    QString DayOf(const QString& dateTime) const override;
};
