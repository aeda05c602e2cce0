#pragma once

#include <QProcess>
#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

// A real kestrovan-server on a free loopback port with a database of its own:
// a new SQLite file, or, when KV_TEST_DB=pg, a new database on the PostgreSQL
// server named by KV_TEST_PG_URL. The demo accounts are created with
// DemoPassword.
class TServerProcess
{
public:
    static constexpr const char* DemoPassword = "demo-pass-1";

    TServerProcess();
    ~TServerProcess();

    // Creates the database (once) and starts the server with the given
    // config lines (INI text). Empty error on success.
    QString Start(const QString& configIni = QString());
    void Stop();
    QString Restart();

    // Whether this run is against PostgreSQL, and whether that is available.
    static bool WantsPostgres();
    static bool PostgresAvailable();

    quint16 Port() const { return FPort; }
    QString DatabaseUrl() const { return FDatabaseUrl; }
    // A connection of the test's own to the server's database.
    QSqlDatabase Db();
    QString ServerOutput();

private:
    QString CreateDatabase();
    QString RunServer(const QStringList& args, QString* output = nullptr);

    QTemporaryDir FDir;
    QString FDatabaseUrl;
    QString FPgDatabase;
    QString FConfigIni;
    quint16 FPort = 0;
    QProcess FProcess;
    QString FConnectionName;
};
