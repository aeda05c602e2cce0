#pragma once

#include "TDbEngine.h"

#include <QString>

class QSqlDatabase;

// A small service to try the system with: two departments, two organisations, an administrator,
// service staff, an adviser, experts and customers with their records, relations, rooms, SMS
// allocations and a login history.
//   admin (99, no department)
//   0001: kf01 (3), gw01 (4), zj01 (2), kh01..kh03 (1, customers of gw01)
//   0002: zj02 (2), kh04 (1, no owner), kh05 (1, owned by kf01)
class TDemoData
{
public:
    // On a database TSchema::Create has prepared. Every account gets password, hashed with its own
    // salt. Refuses an empty password and a database that already has accounts; adds everything or,
    // on failure, nothing.
    static bool Seed(QSqlDatabase& db, TDbEngine engine, const QString& password, QString* error = nullptr);
};
