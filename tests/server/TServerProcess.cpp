/*
 * Runs the server binary as a child process against a database created for this instance. Start
 * calls CreateDatabase once: it makes a SQLite file in the temporary directory, or a fresh
 * PostgreSQL database through an admin connection, and seeds it with the init command. Start then
 * writes the config, picks a free port and waits for the server's listening line. Restart reuses
 * the stored config and database. Db opens a separate named connection. The destructor stops the
 * process, removes that connection and, for PostgreSQL, drops the database.
 */
#include "TServerProcess.h"

#include "TDatabaseUrl.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

namespace {

// Port 0 asks the system for an unused port. The probe closes on return and leaves the number for
// the server to bind.
quint16 FreePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TServerProcess::TServerProcess()
{
    // Connection names are global to the process, so a random suffix keeps each instance's
    // connection apart.
    FConnectionName = QStringLiteral("test-%1").arg(QRandomGenerator::global()->generate());
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
}

TServerProcess::~TServerProcess()
{
    Stop();
    // The test's own connection is closed and removed first, because PostgreSQL refuses to drop a
    // database that has open connections.
    if (QSqlDatabase::contains(FConnectionName)) {
        QSqlDatabase::database(FConnectionName).close();
        QSqlDatabase::removeDatabase(FConnectionName);
    }
    if (!FPgDatabase.isEmpty()) {
        // The drop goes through a separate, randomly named connection opened from KV_TEST_PG_URL.
        // If that URL fails to parse or open, the database stays, but the connection name is
        // removed either way.
        const QString admin = QStringLiteral("pgadmin-%1").arg(QRandomGenerator::global()->generate());
        if (auto url = TDatabaseUrl::Parse(QString::fromUtf8(qgetenv("KV_TEST_PG_URL")));
            url && url->Open(admin)) {
            QSqlQuery(QSqlDatabase::database(admin))
                .exec(QStringLiteral("drop database if exists ") + FPgDatabase);
            QSqlDatabase::database(admin).close();
        }
        QSqlDatabase::removeDatabase(admin);
    }
}

bool TServerProcess::WantsPostgres()
{
    return qgetenv("KV_TEST_DB") == "pg";
}

bool TServerProcess::PostgresAvailable()
{
    return !qgetenv("KV_TEST_PG_URL").isEmpty();
}

QString TServerProcess::CreateDatabase()
{
    if (!WantsPostgres()) {
        FDatabaseUrl = QStringLiteral("sqlite:") + FDir.filePath(QStringLiteral("service.db"));
    } else {
        const QString base = QString::fromUtf8(qgetenv("KV_TEST_PG_URL"));
        const QString admin = QStringLiteral("pgadmin-%1").arg(QRandomGenerator::global()->generate());
        QString error;
        const auto url = TDatabaseUrl::Parse(base, &error);
        if (!url || !url->Open(admin, &error))
            return QStringLiteral("PostgreSQL not reachable: ") + error;
        FPgDatabase = QStringLiteral("kv_%1").arg(QRandomGenerator::global()->generate());
        QSqlQuery create(QSqlDatabase::database(admin));
        const bool ok = create.exec(QStringLiteral("create database ") + FPgDatabase);
        error = create.lastError().text();
        QSqlDatabase::database(admin).close();
        QSqlDatabase::removeDatabase(admin);
        if (!ok)
            return QStringLiteral("cannot create a test database: ") + error;
        // Only the part after the last slash is replaced, so host and credentials are kept: a base
        // ending in /postgres with FPgDatabase kv_42 gives a URL ending in /kv_42.
        const qsizetype slash = base.lastIndexOf(QLatin1Char('/'));
        FDatabaseUrl = base.left(slash + 1) + FPgDatabase;
    }
    QString output;
    // Seeds the demo accounts with DemoPassword. On failure, the merged output of init follows the
    // error text.
    const QString error = RunServer({QStringLiteral("init"), QStringLiteral("--database"), FDatabaseUrl,
                                     QStringLiteral("--demo"), QStringLiteral("--demo-password"),
                                     QString::fromLatin1(DemoPassword)},
                                    &output);
    return error.isEmpty() ? QString() : error + QLatin1Char('\n') + output;
}

QString TServerProcess::RunServer(const QStringList& args, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral(KV_SERVER_BINARY), args);
    // Allows up to two minutes. args.first() names the command in both messages, so args must not
    // be empty.
    if (!process.waitForFinished(120000))
        return QStringLiteral("kestrovan-server %1 did not finish").arg(args.first());
    if (output)
        *output = QString::fromUtf8(process.readAll());
    return process.exitCode() == 0 ? QString()
                                   : QStringLiteral("kestrovan-server %1 failed").arg(args.first());
}

QString TServerProcess::Start(const QString& configIni)
{
    // The database is created only on the first Start, so Restart keeps its data because
    // FDatabaseUrl is already set.
    if (FDatabaseUrl.isEmpty()) {
        const QString error = CreateDatabase();
        if (!error.isEmpty())
            return error;
    }
    FConfigIni = configIni;
    const QString configFile = FDir.filePath(QStringLiteral("server.ini"));
    QFile file(configFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QStringLiteral("cannot write the config file");
    file.write(configIni.toUtf8());
    file.close();

    // A new port is chosen on every Start, so callers must read Port() again after Restart.
    FPort = FreePort();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KV_FTP_PASSWORD"), QStringLiteral("ftp-secret"));
    environment.insert(QStringLiteral("KV_TOKEN_KEY"), QStringLiteral("test token key"));
    FProcess.setProcessEnvironment(environment);
    FProcess.start(QStringLiteral(KV_SERVER_BINARY),
                   {QStringLiteral("serve"), QStringLiteral("--listen"),
                    QStringLiteral("127.0.0.1:%1").arg(FPort), QStringLiteral("--database"), FDatabaseUrl,
                    QStringLiteral("--config"), configFile});
    if (!FProcess.waitForStarted(10000))
        return QStringLiteral("kestrovan-server did not start");
    // Ends once the server either exits or prints its listening line. peek leaves that output
    // buffered for the error message and for ServerOutput.
    const bool ready = QTest::qWaitFor(
        [this] {
            return FProcess.state() != QProcess::Running || FProcess.peek(4096).contains("listening on");
        },
        20000);
    if (!ready || FProcess.state() != QProcess::Running)
        return QStringLiteral("kestrovan-server is not listening: ") + QString::fromUtf8(FProcess.readAll());
    return QString();
}

void TServerProcess::Stop()
{
    // terminate asks for an orderly exit. kill follows only if that takes longer than ten seconds.
    if (FProcess.state() == QProcess::NotRunning)
        return;
    FProcess.terminate();
    if (!FProcess.waitForFinished(10000)) {
        FProcess.kill();
        FProcess.waitForFinished(5000);
    }
}

QString TServerProcess::Restart()
{
    Stop();
    return Start(FConfigIni);
}

QSqlDatabase TServerProcess::Db()
{
    // Opens the connection on first use and reuses it afterwards. If FDatabaseUrl does not parse,
    // QSqlDatabase::database returns an invalid connection.
    if (!QSqlDatabase::contains(FConnectionName)) {
        if (auto url = TDatabaseUrl::Parse(FDatabaseUrl))
            url->Open(FConnectionName);
    }
    return QSqlDatabase::database(FConnectionName);
}

QString TServerProcess::ServerOutput()
{
    // Returns only output not read yet; the readiness check in Start peeks rather than reads.
    return QString::fromUtf8(FProcess.readAll());
}
