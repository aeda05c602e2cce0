#pragma once

#include "TDbEngine.h"

#include <QList>
#include <QString>

class QSqlDatabase;

// Who owns generated customer records: an account (empty: nobody) of a department, and its
// share of the records relative to the other owners.
struct TDemoOwner
{
    QString OperID;
    QString DeptID;
    int Share = 1;
};

// A small service to try the system with: two departments, two organisations, an administrator,
// service staff, an adviser, experts and customers with their records, relations, rooms, SMS
// allocations and a login history.
//   admin (99, no department)
//   0001: kf01 (3), gw01 (4), zj01 (2), kh01..kh03 (1, customers of gw01)
//   0002: zj02 (2), kh04 (1, no owner), kh05 (1, owned by kf01)
// and, from SeedCustomers, a customer book of a few hundred records without accounts.
class TDemoData
{
public:
    // On a database TSchema::Create has prepared. Every account gets password, hashed with its own
    // salt. Refuses an empty password and a database that already has accounts; adds everything or,
    // on failure, nothing.
    static bool Seed(QSqlDatabase& db, TDbEngine engine, const QString& password, QString* error = nullptr);
    // The demo's customer book on a database Seed filled: 300 records of kf01, gw01 (0001) and
    // zj02 (0002), a few without owner. Adds no account, so the contact trees stay as they are.
    static bool SeedCustomers(QSqlDatabase& db, TDbEngine engine, QString* error = nullptr);
    // count plausible customer records spread over owners by share, nine in ten with one to five
    // follow-ups (three a record on average), dated over the last two years. The same records on
    // every run; all of them or, on failure, nothing.
    static bool AddCustomers(QSqlDatabase& db, TDbEngine engine, const QList<TDemoOwner>& owners, int count,
                             QString* error = nullptr);
};
