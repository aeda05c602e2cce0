#include "TDatabaseUrl.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(TDbEngine)

// Parsing, redaction, where the password comes from, and opening SQLite files.
class TestDatabaseUrl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void goodUrls_data();
    void goodUrls();
    void badUrls_data();
    void badUrls();
    void connectionValues_data();
    void connectionValues();

    void sqliteOpensRelativeToWorkingFolder();
    void sqliteOpenFailureFreesTheName();
    void connectionNameInUseIsRefused();
    void postgresFailureNeverShowsThePassword();

private:
    QString FWorkingFolder;
};

void TestDatabaseUrl::init()
{
    qunsetenv("KV_DB_PASSWORD");
    FWorkingFolder = QDir::currentPath();
}

void TestDatabaseUrl::cleanup()
{
    qunsetenv("KV_DB_PASSWORD");
    QDir::setCurrent(FWorkingFolder);
    for (const QString& name : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(name);
}

void TestDatabaseUrl::goodUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<TDbEngine>("engine");
    QTest::addColumn<QString>("redacted");

    QTest::newRow("sqlite memory") << u"sqlite::memory:"_s << TDbEngine::Sqlite << u"sqlite::memory:"_s;
    QTest::newRow("sqlite absolute") << u"sqlite:/var/lib/kv/service.db"_s << TDbEngine::Sqlite
                                     << u"sqlite:/var/lib/kv/service.db"_s;
    QTest::newRow("postgres, no password")
        << u"postgresql://kv@db.example:6543/kestrovan"_s << TDbEngine::Postgres
        << u"postgresql://kv@db.example:6543/kestrovan"_s;
    QTest::newRow("postgres, password hidden") << u"postgres://kv:s3cr%40t@db/kestrovan"_s
                                               << TDbEngine::Postgres << u"postgres://kv:***@db/kestrovan"_s;
    QTest::newRow("postgres, socket folder")
        << u"postgresql://kv@/kestrovan?host=/run/postgresql"_s << TDbEngine::Postgres
        << u"postgresql://kv@/kestrovan?host=/run/postgresql"_s;
    QTest::newRow("postgres, IPv6") << u"postgresql://kv:pw@[::1]:5433/kv"_s << TDbEngine::Postgres
                                    << u"postgresql://kv:***@[::1]:5433/kv"_s;
    QTest::newRow("odbc, password hidden")
        << u"odbc:DRIVER={FreeTDS};SERVER=db;PORT=1433;DATABASE=kv;UID=kv;PWD={p;w}}d};TDS_Version=7.4"_s
        << TDbEngine::SqlServer
        << u"odbc:DRIVER={FreeTDS};SERVER=db;PORT=1433;DATABASE=kv;UID=kv;PWD=***;TDS_Version=7.4"_s;
    QTest::newRow("odbc, no password")
        << u"odbc:DSN=crm;UID=kv"_s << TDbEngine::SqlServer << u"odbc:DSN=crm;UID=kv"_s;
}

void TestDatabaseUrl::goodUrls()
{
    QFETCH(QString, url);
    QFETCH(TDbEngine, engine);
    QFETCH(QString, redacted);
    QString error;
    const std::optional<TDatabaseUrl> parsed = TDatabaseUrl::Parse(url, &error);
    QVERIFY2(parsed, qPrintable(error));
    QCOMPARE(parsed->Engine(), engine);
    QCOMPARE(parsed->Redacted(), redacted);
}

void TestDatabaseUrl::badUrls_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << QString() << u"unknown kind"_s;
    QTest::newRow("other engine") << u"mysql://kv:pw@db/kv"_s << u"unknown kind"_s;
    QTest::newRow("sqlite without file") << u"sqlite:"_s << u"file is missing"_s;
    QTest::newRow("postgres without user") << u"postgresql://db/kestrovan"_s << u"user name"_s;
    QTest::newRow("postgres without database") << u"postgresql://kv:pw@db"_s << u"database name"_s;
    QTest::newRow("postgres empty database") << u"postgresql://kv:pw@db/"_s << u"database name"_s;
    QTest::newRow("postgres without host") << u"postgresql://kv:pw@/kestrovan"_s << u"host is missing"_s;
    QTest::newRow("port too large") << u"postgresql://kv:pw@db:65536/kv"_s << u"port"_s;
    QTest::newRow("port not a number") << u"postgresql://kv:pw@db:54x/kv"_s << u"port"_s;
    QTest::newRow("port empty") << u"postgresql://kv:pw@db:/kv"_s << u"port"_s;
    QTest::newRow("unknown option") << u"postgresql://kv:pw@db/kv?sslmode=disable"_s << u"sslmode"_s;
    QTest::newRow("odbc empty") << u"odbc:"_s << u"empty"_s;
    QTest::newRow("odbc unclosed brace") << u"odbc:DRIVER={FreeTDS;SERVER=db;PWD=pw"_s << u"malformed"_s;
    QTest::newRow("odbc without key") << u"odbc:FreeTDS pw"_s << u"malformed"_s;
}

void TestDatabaseUrl::badUrls()
{
    QFETCH(QString, url);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(!TDatabaseUrl::Parse(url, &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY2(!error.contains(u"pw"_s), qPrintable(error));
}

void TestDatabaseUrl::connectionValues_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("environment"); // KV_DB_PASSWORD, empty for unset
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("database");

    QTest::newRow("url password wins") << u"postgresql://kv:fromurl@db:6543/kestrovan"_s << u"fromenv"_s
                                       << u"db"_s << 6543 << u"kv"_s << u"fromurl"_s << u"kestrovan"_s;
    QTest::newRow("password from environment") << u"postgresql://kv@db/kestrovan"_s << u"fromenv"_s << u"db"_s
                                               << -1 << u"kv"_s << u"fromenv"_s << u"kestrovan"_s;
    QTest::newRow("no password anywhere") << u"postgresql://kv@db/kestrovan"_s << QString() << u"db"_s << -1
                                          << u"kv"_s << QString() << u"kestrovan"_s;
    QTest::newRow("percent-encoded parts") << u"postgresql://k%20v:p%3Aw%40d@db/kv%5Ftest"_s << QString()
                                           << u"db"_s << -1 << u"k v"_s << u"p:w@d"_s << u"kv_test"_s;
    QTest::newRow("socket folder") << u"postgresql://kv@/kestrovan?host=/run/postgresql"_s << QString()
                                   << u"/run/postgresql"_s << -1 << u"kv"_s << QString() << u"kestrovan"_s;
    QTest::newRow("IPv6 host") << u"postgresql://kv@[::1]:5433/kv"_s << QString() << u"::1"_s << 5433
                               << u"kv"_s << QString() << u"kv"_s;
    // The driver would append a password unbraced; ours is braced with '}' doubled.
    QTest::newRow("odbc password from environment")
        << u"odbc:DRIVER={FreeTDS};SERVER=db;UID=kv"_s << u"a;b}c"_s << QString() << -1 << QString()
        << QString() << u"DRIVER={FreeTDS};SERVER=db;UID=kv;PWD={a;b}}c}"_s;
    QTest::newRow("odbc password moves to the end")
        << u"odbc:DRIVER={FreeTDS};PWD=plain;SERVER=db"_s << u"fromenv"_s << QString() << -1 << QString()
        << QString() << u"DRIVER={FreeTDS};SERVER=db;PWD={plain}"_s;
}

void TestDatabaseUrl::connectionValues()
{
    QFETCH(QString, url);
    QFETCH(QString, environment);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, database);

    if (!environment.isEmpty())
        qputenv("KV_DB_PASSWORD", environment.toUtf8());
    const std::optional<TDatabaseUrl> parsed = TDatabaseUrl::Parse(url);
    QVERIFY(parsed);
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(parsed->DriverName(), u"values"_s);
        parsed->Configure(db);
        QCOMPARE(db.hostName(), host);
        QCOMPARE(db.port(), port);
        QCOMPARE(db.userName(), user);
        QCOMPARE(db.password(), password);
        QCOMPARE(db.databaseName(), database);
    }
    if (!environment.isEmpty())
        QVERIFY(!parsed->Redacted().contains(environment));
}

void TestDatabaseUrl::sqliteOpensRelativeToWorkingFolder()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QDir::setCurrent(folder.path()));
    const std::optional<TDatabaseUrl> url = TDatabaseUrl::Parse(u"sqlite:service.db"_s);
    QVERIFY(url);
    QDir::setCurrent(FWorkingFolder); // the folder counts when parsing
    QString error;
    QVERIFY2(url->Open(u"relative"_s, &error), qPrintable(error));
    QVERIFY(QFileInfo::exists(folder.filePath(u"service.db"_s)));

    QSqlQuery query(QSqlDatabase::database(u"relative"_s));
    QVERIFY(query.exec(u"PRAGMA foreign_keys"_s) && query.next());
    QCOMPARE(query.value(0).toInt(), 1);
    QVERIFY(query.exec(u"PRAGMA journal_mode"_s) && query.next());
    QCOMPARE(query.value(0).toString(), u"wal"_s);
    QVERIFY(query.exec(u"PRAGMA busy_timeout"_s) && query.next());
    QVERIFY(query.value(0).toInt() >= 1000);
    QVERIFY(query.exec(u"SELECT ufn_GetTradeGoods('rb,cu', 'cu')"_s) && query.next());
    QCOMPARE(query.value(0).toInt(), 1);
}

void TestDatabaseUrl::sqliteOpenFailureFreesTheName()
{
    const std::optional<TDatabaseUrl> url = TDatabaseUrl::Parse(u"sqlite:/no/such/folder/service.db"_s);
    QVERIFY(url);
    QString error;
    QVERIFY(!url->Open(u"broken"_s, &error));
    QVERIFY2(error.startsWith(u"cannot open sqlite:/no/such/folder/service.db: "_s), qPrintable(error));
    QVERIFY(!QSqlDatabase::contains(u"broken"_s));
}

void TestDatabaseUrl::connectionNameInUseIsRefused()
{
    const std::optional<TDatabaseUrl> url = TDatabaseUrl::Parse(u"sqlite::memory:"_s);
    QVERIFY(url);
    QVERIFY(url->Open(u"shared"_s));
    QString error;
    QVERIFY(!url->Open(u"shared"_s, &error));
    QVERIFY2(error.contains(u"already in use"_s), qPrintable(error));
    QVERIFY(QSqlDatabase::database(u"shared"_s).isOpen());
}

void TestDatabaseUrl::postgresFailureNeverShowsThePassword()
{
    // Port 1 on loopback refuses at once.
    const std::optional<TDatabaseUrl> url =
        TDatabaseUrl::Parse(u"postgresql://kv:TopSecret@127.0.0.1:1/kv"_s);
    QVERIFY(url);
    QString error;
    QVERIFY(!url->Open(u"refused"_s, &error));
    QVERIFY2(error.startsWith(u"cannot open postgresql://kv:***@127.0.0.1:1/kv: "_s), qPrintable(error));
    QVERIFY(!error.contains(u"TopSecret"_s));
    QVERIFY(!QSqlDatabase::contains(u"refused"_s));
}

QTEST_GUILESS_MAIN(TestDatabaseUrl)
#include "tst_db_url.moc"
