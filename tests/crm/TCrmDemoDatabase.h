#pragma once

#include "TLoginContext.h"
#include "TMemoryCredentialStore.h"
#include "TServerProcess.h"
#include "TdmMain.h"

#include <QTemporaryDir>

#include <memory>

// The real server's demo database (SQLite, or PostgreSQL when KV_TEST_DB=pg)
// and a CRM data module connected to it through a Service.ini of its own.
class TCrmDemoDatabase
{
public:
    // Empty on success, else why the database is not there.
    QString Start();

    TdmMain& Dm() { return *FDm; }
    // A connection of the test's own, to look behind the data module.
    QSqlDatabase Db() { return FServer.Db(); }
    // The No of the customer record of a demo account.
    int CustomerNo(const QString& OperID);

    static TLoginContext Context(const QString& OperID, int UserType, const QString& DeptID);

private:
    TServerProcess FServer;
    QTemporaryDir FDir;
    TMemoryCredentialStore FStore;
    std::unique_ptr<TdmMain> FDm;
};
