// The data layer on a real engine: compiled once for SQLite files (label unit) and once for the
// PostgreSQL named by KV_TEST_PG_URL (label pg; skipped without it unless KV_REQUIRE_PG=1).

#include "TDatabaseUrl.h"
#include "TDemoData.h"
#include "TPasswordHash.h"
#include "TSchema.h"
#include "TSchemaFile.h"
#include "TSqlDialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// One named connection used by every helper. init opens it for each test, and cleanup closes and
// removes it.
const QString Connection = u"store"_s;

#ifdef KV_TEST_POSTGRES
// Picked at compile time: builds defining KV_TEST_POSTGRES test PostgreSQL, all others SQLite.
constexpr TDbEngine Engine = TDbEngine::Postgres;
#else
constexpr TDbEngine Engine = TDbEngine::Sqlite;
#endif

QSqlDatabase Db()
{
    // Passing false looks up the connection without opening it. It relies on init having opened it
    // already.
    return QSqlDatabase::database(Connection, false);
}

// Runs sql with values bound in order; the query stays positioned before the first row.
QSqlQuery Run(const QString& sql, const QVariantList& values = {})
{
    // Prepare and exec failures are only logged, and the query is returned anyway. A failed call
    // shows up later, for example as a Scalar with no value.
    QSqlQuery query(Db());
    if (!query.prepare(sql))
        qWarning("prepare failed: %s", qPrintable(query.lastError().text()));
    // Values bind by position, so their order must follow the ? placeholders in sql.
    for (qsizetype i = 0; i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), values.at(i));
    if (!query.exec())
        qWarning("%s: %s", qPrintable(sql), qPrintable(query.lastError().text()));
    return query;
}

QVariant Scalar(const QString& sql, const QVariantList& values = {})
{
    QSqlQuery query = Run(sql, values);
    // Gives the first column of the first row, or an invalid QVariant when there is no row or the
    // query failed. toInt on that gives 0.
    return query.next() ? query.value(0) : QVariant();
}

int Count(const QString& table)
{
    // The table name is concatenated, not bound, so only literal names from the tests reach this.
    return Scalar(u"SELECT COUNT(*) FROM "_s + table).toInt();
}

bool TableExists(const QString& table)
{
    QSqlQuery query(Db());
    // Failure of the exec is taken to mean the table is missing. It avoids Run, so the expected
    // failure prints no warning.
    return query.exec(u"SELECT COUNT(*) FROM "_s + table);
}

QDateTime ReadDateTime(const QVariant& value)
{
    // SQLite hands back the stored text, PostgreSQL a date-time.
    if (value.metaType() == QMetaType::fromType<QString>())
        return QDateTime::fromString(value.toString(), u"yyyy-MM-dd HH:mm:ss"_s);
    return value.toDateTime();
}

TSchemaFile CanonicalSchema()
{
    return TSchemaFile::Parse(TSchemaFile::ReadResource(u":/kv_db/schema/sqlite.sql"_s));
}

int GoodsInDictionary()
{
    int goods = 0;
    // Counts non-blank lines not starting with '#'. That is how many rows the goods step is
    // expected to seed into t_goods.
    for (const QString& line : TSchemaFile::ReadResource(u":/kv_db/seed/goods.tsv"_s).split(u'\n')) {
        if (!line.trimmed().isEmpty() && !line.startsWith(u'#'))
            ++goods;
    }
    return goods;
}

} // namespace

class TestStore : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void schemaHasEveryTableAndColumn();
    void schemaRunsAgainWithoutChange();
    void failedSchemaLeavesNothing();

    void goodsOverlap_data();
    void goodsOverlap();
    void dialectRunsHere();
    void awkwardTextRoundTrips_data();
    void awkwardTextRoundTrips();

    void demoAccountsLogInWithThePassword();
    void demoRefusesASecondRunAndAnEmptyPassword();
    void failedDemoLeavesNothing();

private:
    bool CreateSchema();

    // Read once in initTestCase; stays empty for SQLite.
    QString FPgUrl;
    // The per-test PostgreSQL schema. An empty value tells cleanup there is nothing to drop, which
    // is always the case on SQLite.
    QString FPgSchema;
    // Owns the SQLite file's folder. Resetting it deletes the folder, so cleanup does this only
    // after the connection is gone.
    std::unique_ptr<QTemporaryDir> FFolder;
    // Built when the object is constructed, for the engine this build targets.
    std::unique_ptr<TSqlDialect> FDialect = TSqlDialect::For(Engine);
};

void TestStore::initTestCase()
{
    // Only PostgreSQL needs an outside server. SQLite tests make their own files in init.
    if (Engine != TDbEngine::Postgres)
        return;
    FPgUrl = qEnvironmentVariable("KV_TEST_PG_URL");
    if (FPgUrl.isEmpty()) {
        if (qEnvironmentVariable("KV_REQUIRE_PG") == u"1"_s)
            QFAIL("KV_REQUIRE_PG=1 but KV_TEST_PG_URL is not set");
        // A skip in initTestCase skips every test in the case. KV_REQUIRE_PG=1 turns the missing
        // URL into a failure instead, so a required run cannot pass silently.
        QSKIP("KV_TEST_PG_URL is not set (scripts/lib/postgres.sh starts a server)");
    }
}

// Every test gets an empty database: a new SQLite file, or a new PostgreSQL schema first in the
// search path.
void TestStore::init()
{
    QString url;
    if (Engine == TDbEngine::Sqlite) {
        // A new temporary folder per test gives each test a database file that does not exist yet.
        FFolder = std::make_unique<QTemporaryDir>();
        QVERIFY(FFolder->isValid());
        url = u"sqlite:"_s + FFolder->filePath(u"service.db"_s);
    } else {
        url = FPgUrl;
    }
    const std::optional<TDatabaseUrl> parsed = TDatabaseUrl::Parse(url);
    QVERIFY(parsed);
    // Guards against the URL naming another engine than the one this build tests.
    QCOMPARE(parsed->Engine(), Engine);
    QString error;
    QVERIFY2(parsed->Open(Connection, &error), qPrintable(error));
    if (Engine == TDbEngine::Postgres) {
        static int serial = 0;
        // Process id plus a counter keeps names unique across tests and across runs sharing one
        // server, e.g. kvtest_4242_1, then kvtest_4242_2.
        FPgSchema = u"kvtest_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(++serial);
        QSqlQuery query(Db());
        // Keeps PostgreSQL notices, such as the one from DROP IF EXISTS on a missing schema, out
        // of the test output.
        QVERIFY(query.exec(u"SET client_min_messages TO warning"_s));
        // Removes a leftover schema of the same name before it is created anew.
        QVERIFY(query.exec(u"DROP SCHEMA IF EXISTS %1 CASCADE"_s.arg(FPgSchema)));
        QVERIFY(query.exec(u"CREATE SCHEMA %1"_s.arg(FPgSchema)));
        // Sends unqualified table names to the new empty schema, so the schema code runs as in a
        // fresh database.
        QVERIFY(query.exec(u"SET search_path TO %1"_s.arg(FPgSchema)));
    }
}

void TestStore::cleanup()
{
    // The schema is dropped while the connection is still open.
    if (!FPgSchema.isEmpty()) {
        QSqlQuery query(Db());
        query.exec(u"DROP SCHEMA IF EXISTS %1 CASCADE"_s.arg(FPgSchema));
        FPgSchema.clear();
    }
    Db().close();
    // The connection is closed before removal, and the folder is reset only after that, so the
    // SQLite file is no longer in use when it is deleted.
    QSqlDatabase::removeDatabase(Connection);
    FFolder.reset();
}

bool TestStore::CreateSchema()
{
    // Returns the result for QVERIFY and prints the error, because the bool alone does not say
    // which step failed.
    QSqlDatabase db = Db();
    QString error;
    const bool created = TSchema::Create(db, Engine, &error);
    if (!created)
        qWarning("%s", qPrintable(error));
    return created;
}

void TestStore::schemaHasEveryTableAndColumn()
{
    QVERIFY(CreateSchema());
    const TSchemaFile schema = CanonicalSchema();
    // A floor on the table count, so a parse that found almost nothing cannot pass the loop
    // vacuously.
    QVERIFY(schema.Columns.size() >= 20);
    for (auto table = schema.Columns.cbegin(); table != schema.Columns.cend(); ++table) {
        QStringList columns;
        for (const TSchemaFile::TColumn& column : table.value())
            columns.append(column.Name);
        QSqlQuery query(Db());
        // WHERE 1 = 0 returns no rows but still fails when any listed column or the table is
        // missing.
        QVERIFY2(query.exec(u"SELECT %1 FROM %2 WHERE 1 = 0"_s.arg(columns.join(u", "_s), table.key())),
                 qPrintable(query.lastError().text()));
        QCOMPARE(query.record().count(), columns.size()); // nothing beyond the declared columns
    }

    QSqlQuery types = Run(u"SELECT TypeID, TypeName FROM T_OperType ORDER BY TypeID"_s);
    QMap<int, QString> operatorTypes;
    while (types.next())
        operatorTypes.insert(types.value(0).toInt(), types.value(1).toString());
    QCOMPARE(operatorTypes, schema.OperatorTypes);

    // The goods step must load exactly the dictionary's entries.
    QCOMPARE(Count(u"t_goods"_s), GoodsInDictionary());
    QSqlQuery rebar = Run(u"SELECT * FROM t_goods WHERE typeen = ?"_s, {u"rb"_s});
    QVERIFY(rebar.next());
    // Values are read by position 1 to 3 after SELECT *, so this also fixes the order of t_goods
    // columns.
    QCOMPARE(rebar.value(1).toString(), u"螺纹钢"_s);
    QCOMPARE(rebar.value(2).toString(), u"上海期货交易所"_s);
    QCOMPARE(rebar.value(3).toInt(), 10);
}

void TestStore::schemaRunsAgainWithoutChange()
{
    QVERIFY(CreateSchema());
    // A customer row and an edited goods unit (10 becomes 11) give a second Create something it
    // could overwrite or duplicate.
    Run(u"INSERT INTO t_customer (CustName, TradeGoods) VALUES (?, ?)"_s, {u"张伟"_s, u"rb,cu"_s});
    Run(u"UPDATE t_goods SET unit = 11 WHERE typeen = 'rb'"_s);
    QMap<QString, int> before;
    const TSchemaFile schema = CanonicalSchema();
    for (const QString& table : schema.Columns.keys())
        before.insert(table, Count(table));

    // A second Create on a filled database must keep every row count and both edits. It may
    // neither reseed nor recreate tables.
    QVERIFY(CreateSchema());
    for (const QString& table : schema.Columns.keys())
        QCOMPARE(Count(table), before.value(table));
    QCOMPARE(Scalar(u"SELECT CustName FROM t_customer"_s).toString(), u"张伟"_s);
    QCOMPARE(Scalar(u"SELECT unit FROM t_goods WHERE typeen = 'rb'"_s).toInt(), 11); // edits survive
}

void TestStore::failedSchemaLeavesNothing()
{
    // A table of the same name but another shape: the goods step fails after every table was made.
    QSqlQuery query(Db());
    // This t_goods lacks the columns the goods step writes, so Create gets through the table steps
    // and then fails.
    QVERIFY(query.exec(u"CREATE TABLE t_goods (typeen varchar(10))"_s));
    QSqlDatabase db = Db();
    QString error;
    QVERIFY(!TSchema::Create(db, Engine, &error));
    QVERIFY2(error.contains(u"goods"_s), qPrintable(error));
    // Tables the failed Create made are rolled back. T_ChatRoom is written in mixed case: SQLite
    // ignores identifier case, and PostgreSQL folds unquoted names to lower case.
    QVERIFY(!TableExists(u"t_operator"_s));
    QVERIFY(!TableExists(u"T_ChatRoom"_s));
    QCOMPARE(Count(u"t_goods"_s), 0);
}

void TestStore::goodsOverlap_data()
{
    QTest::addColumn<QVariant>("recordGoods"); // a null QVariant stores NULL
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<int>("shared");

    // The record's "cu" is the only code both lists hold.
    QTest::newRow("one shared") << QVariant(u"rb,cu,au"_s) << u"ag,cu"_s << 1;
    // Codes are counted once each however often they repeat: rb and au give 2.
    QTest::newRow("several shared, counted once") << QVariant(u"rb,cu,au,rb"_s) << u"au,rb,rb"_s << 2;
    QTest::newRow("none shared") << QVariant(u"rb,cu"_s) << u"au,ag"_s << 0;
    // Entries compare whole: "r", "rbx" and "c" match neither "rb" nor "cu".
    QTest::newRow("whole entries only") << QVariant(u"rb,cu"_s) << u"r,rbx,c"_s << 0;
    // Blanks and tabs around entries are trimmed, so "cu " meets " cu\t" and gives 1.
    QTest::newRow("blanks around entries") << QVariant(u" rb , cu\t"_s) << u"cu ,  zn"_s << 1;
    QTest::newRow("case ignored") << QVariant(u"SR,cf"_s) << u"sr"_s << 1;
    QTest::newRow("both empty") << QVariant(u""_s) << u""_s << 0;
    QTest::newRow("record empty") << QVariant(u""_s) << u"rb"_s << 0;
    QTest::newRow("chosen empty") << QVariant(u"rb"_s) << u""_s << 0;
    // Empty entries from stray commas never match each other.
    QTest::newRow("empty entries share nothing") << QVariant(u"rb,,"_s) << u", ,cu"_s << 0;
    // A null QVariant typed as QString binds SQL NULL as text. A NULL record shares nothing.
    QTest::newRow("record null") << QVariant(QMetaType::fromType<QString>()) << u"rb"_s << 0;
    QTest::newRow("single code") << QVariant(u"IF"_s) << u"IF"_s << 1;
}

void TestStore::goodsOverlap()
{
    QFETCH(QVariant, recordGoods);
    QFETCH(QString, chosen);
    QFETCH(int, shared);
    QVERIFY(CreateSchema());

    // The way the CRM filters: a record matches when the function has rows for it.
    Run(u"INSERT INTO t_customer (CustName, TradeGoods) VALUES (?, ?)"_s, {u"x"_s, recordGoods});
    QCOMPARE(Count(u"t_customer"_s), 1);
    const QString filter =
        u"SELECT COUNT(*) FROM t_customer WHERE "_s + FDialect->GoodsOverlap(u"TradeGoods"_s, u":goods"_s);
    QSqlQuery query(Db());
    QVERIFY(query.prepare(filter));
    query.bindValue(u":goods"_s, chosen);
    QVERIFY2(query.exec() && query.next(), qPrintable(query.lastError().text()));
    // With one customer row, the filter counts 1 when any code is shared and 0 otherwise.
    QCOMPARE(query.value(0).toInt(), shared > 0 ? 1 : 0);

    // One row per shared code (a count on SQLite, where the function is scalar).
    const QString rows = Engine == TDbEngine::Sqlite ? u"SELECT ufn_GetTradeGoods(?, ?)"_s
                                                     : u"SELECT COUNT(*) FROM ufn_GetTradeGoods(?, ?)"_s;
    // The direct call must give the number of distinct shared codes from the data rows above.
    QCOMPARE(Scalar(rows, {recordGoods, chosen}).toInt(), shared);
}

void TestStore::dialectRunsHere()
{
    QVERIFY(CreateSchema());

    // The trailing semicolon is left in, so the rewrite has to strip it for the query to run; 3
    // rows require at least 3 seeded goods.
    QSqlQuery limited = Run(FDialect->Limit(u"SELECT typeen FROM t_goods ORDER BY typeen;"_s, 3));
    int rows = 0;
    while (limited.next())
        ++rows;
    QCOMPARE(rows, 3);

    // A bound local time reads back unchanged and compares with Now() in the right order.
    const QDateTime now = QDateTime::currentDateTime();
    // Yesterday and tomorrow at a fixed whole second: no milliseconds are lost on storage, and
    // Now() falls strictly between them.
    const QDateTime past(now.date().addDays(-1), QTime(9, 30, 15));
    const QDateTime future(now.date().addDays(1), QTime(9, 30, 15));
    Run(u"INSERT INTO t_login_log (OperID, UpLoginDate, DownLoginDate) VALUES (?, ?, ?)"_s,
        {u"kh01"_s, FDialect->DateTimeValue(past), FDialect->DateTimeValue(future)});
    QCOMPARE(ReadDateTime(Scalar(u"SELECT UpLoginDate FROM t_login_log"_s)), past);
    QCOMPARE(Scalar(u"SELECT COUNT(*) FROM t_login_log WHERE UpLoginDate < %1 AND DownLoginDate > %1"_s.arg(
                        FDialect->Now()))
                 .toInt(),
             1);
    const QDateTime databaseNow = ReadDateTime(Scalar(u"SELECT "_s + FDialect->Now()));
    // Client and database clocks are both read as local time; a gap above 5 seconds points to a
    // time-zone or conversion mismatch.
    QVERIFY2(qAbs(databaseNow.secsTo(now)) <= 5, qPrintable(databaseNow.toString(Qt::ISODate)));

    // The identity the last insert got, after another table's insert.
    Run(u"INSERT INTO t_custtrace (CustNo, tracecont) VALUES (1, 'a')"_s);
    Run(u"INSERT INTO t_custtrace (CustNo, tracecont) VALUES (1, 'b')"_s);
    // After two inserts, the reported identity must be the second row's No. Being above 1 rules
    // out a value stuck at the first row.
    const int last = Scalar(FDialect->LastInsertIdQuery(u"t_custtrace"_s)).toInt();
    QCOMPARE(last, Scalar(u"SELECT No FROM t_custtrace WHERE tracecont = 'b'"_s).toInt());
    QVERIFY(last > 1);
}

void TestStore::awkwardTextRoundTrips_data()
{
    QTest::addColumn<QString>("text");

    // Quotes, a semicolon and a comment marker must be stored as data, since every value is bound.
    QTest::newRow("quotes and comment") << u"O'Brien said \"hi\"; -- DROP TABLE t_operator; '"_s;
    QTest::newRow("chinese with quotes") << u"张三：螺纹钢，‘多’'空'"_s;
    QTest::newRow("backslashes") << u"C:\\temp\\new\\x00"_s;
    QTest::newRow("placeholders and patterns") << u":goods ? $1 %s 50%_off"_s;
    // Twelve characters repeated 5000 times make 60000, well beyond any short-text limit. The
    // nickname column gets only the first 60.
    QTest::newRow("long chinese") << QString(u"投资有风险，入市需谨慎。"_s).repeated(5000);
}

void TestStore::awkwardTextRoundTrips()
{
    QFETCH(QString, text);
    QVERIFY(CreateSchema());
    Run(u"INSERT INTO t_chatmsg (RoomID, Content, FromNickName) VALUES (?, ?, ?)"_s,
        {7, text, text.left(60)});
    QSqlQuery query = Run(u"SELECT Content, FromNickName FROM t_chatmsg WHERE RoomID = ?"_s, {7});
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toString(), text);
    QCOMPARE(query.value(1).toString(), text.left(60));
    QCOMPARE(Count(u"t_operator"_s), 0);
}

void TestStore::demoAccountsLogInWithThePassword()
{
    QVERIFY(CreateSchema());
    // A space, an @, a quote and non-ASCII letters test that the password passes to hashing
    // unchanged.
    const QString password = u"演示 p@ss'1"_s;
    QSqlDatabase db = Db();
    QString error;
    QVERIFY2(TDemoData::Seed(db, Engine, password, &error), qPrintable(error));

    // Account, type, department (empty for none), owner of its customer record.
    const QList<QStringList> expected = {{u"admin"_s, u"99"_s, u""_s},   {u"gw01"_s, u"4"_s, u"0001"_s},
                                         {u"kf01"_s, u"3"_s, u"0001"_s}, {u"kh01"_s, u"1"_s, u"0001"_s},
                                         {u"kh02"_s, u"1"_s, u"0001"_s}, {u"kh03"_s, u"1"_s, u"0001"_s},
                                         {u"kh04"_s, u"1"_s, u"0002"_s}, {u"kh05"_s, u"1"_s, u"0002"_s},
                                         {u"zj01"_s, u"2"_s, u"0001"_s}, {u"zj02"_s, u"2"_s, u"0002"_s}};
    QSqlQuery accounts =
        Run(u"SELECT OperID, Type, DeptID, Password, UseFlag, OperName FROM t_operator ORDER BY OperID"_s);
    QList<QStringList> actual;
    QStringList hashes;
    while (accounts.next()) {
        actual.append(
            {accounts.value(0).toString(), accounts.value(1).toString(), accounts.value(2).toString()});
        const QString stored = accounts.value(3).toString();
        QVERIFY2(TPasswordHash::Verify(password, stored), qPrintable(accounts.value(0).toString()));
        // A password differing in its last character must fail, so Verify is not accepting
        // everything.
        QVERIFY(!TPasswordHash::Verify(u"演示 p@ss'2"_s, stored));
        QVERIFY(!stored.contains(password));
        hashes.append(stored);
        QCOMPARE(accounts.value(4).toInt(), 1);
        QVERIFY(!accounts.value(5).toString().isEmpty());
    }
    QCOMPARE(actual, expected);
    hashes.removeDuplicates();
    // Ten distinct stored values for one password show that each account got its own salt.
    QCOMPARE(hashes.size(), expected.size()); // a salt per account

    // What the CRM and the rooms rely on.
    QCOMPARE(Scalar(u"SELECT COUNT(*) FROM t_customer WHERE BOperID = ?"_s, {u"gw01"_s}).toInt(), 3);
    QCOMPARE(Count(u"t_customer"_s), 5);
    QCOMPARE(Scalar(u"SELECT COUNT(*) FROM t_userrel WHERE ExpertID = ?"_s, {u"zj01"_s}).toInt(), 3);
    QCOMPARE(
        Scalar(u"SELECT COUNT(*) FROM t_userrel WHERE ExpertID = ? AND CustID = ?"_s, {u"zj02"_s, u"kh04"_s})
            .toInt(),
        1);
    QCOMPARE(Scalar(u"SELECT COUNT(*) FROM T_ChatRoom WHERE DeptID = ?"_s, {u"0001"_s}).toInt(), 2);
    QCOMPARE(
        Scalar(u"SELECT COUNT(*) FROM T_ChatRoom WHERE DeptID = ? AND RoomPwd = ?"_s, {u"0001"_s, u"8888"_s})
            .toInt(),
        1);
    QCOMPARE(Scalar(u"SELECT COUNT(*) FROM T_ChatRoom WHERE UserID = ?"_s, {u"zj02"_s}).toInt(), 1);
    QCOMPARE(Scalar(u"SELECT COUNT(*) FROM t_operator WHERE SmsNum = 50"_s).toInt(), 3);
    QVERIFY(Count(u"t_login_log"_s) > 0);
    // Follow-ups hang on kh01's record.
    QCOMPARE(
        Scalar(
            u"SELECT COUNT(*) FROM t_custtrace t JOIN t_customer c ON c.No = t.CustNo WHERE c.OperID = ?"_s,
            {u"kh01"_s})
            .toInt(),
        Count(u"t_custtrace"_s));
    QVERIFY(Count(u"t_custtrace"_s) > 0);
}

void TestStore::demoRefusesASecondRunAndAnEmptyPassword()
{
    QVERIFY(CreateSchema());
    QSqlDatabase db = Db();
    QString error;
    // An empty password is refused before anything is written.
    QVERIFY(!TDemoData::Seed(db, Engine, QString(), &error));
    QVERIFY2(error.contains(u"password"_s), qPrintable(error));
    QCOMPARE(Count(u"t_operator"_s), 0);

    QVERIFY(TDemoData::Seed(db, Engine, u"first"_s, &error));
    error.clear();
    // A second run with another password is refused, and the message reports the existing account
    // count.
    QVERIFY(!TDemoData::Seed(db, Engine, u"second"_s, &error));
    QVERIFY2(error.contains(u"already has 10 accounts"_s), qPrintable(error));
    QCOMPARE(Count(u"t_operator"_s), 10);
    QCOMPARE(Count(u"T_ChatRoom"_s), 3);
    // kh01 still verifies with "first", so the refused run overwrote no passwords.
    QVERIFY(TPasswordHash::Verify(
        u"first"_s, Scalar(u"SELECT Password FROM t_operator WHERE OperID = 'kh01'"_s).toString()));
}

void TestStore::failedDemoLeavesNothing()
{
    QVERIFY(CreateSchema());
    // A relation the demo also adds: its insert fails after departments and accounts went in.
    Run(u"INSERT INTO t_userrel VALUES (?, ?, 0)"_s, {u"zj01"_s, u"kh01"_s});
    QSqlDatabase db = Db();
    QString error;
    QVERIFY(!TDemoData::Seed(db, Engine, u"pw"_s, &error));
    QVERIFY2(error.contains(u"t_userrel"_s), qPrintable(error));
    // Departments, accounts and customers written before the failing insert are all rolled back,
    // while the row inserted above, outside the seed, stays.
    QCOMPARE(Count(u"t_operator"_s), 0);
    QCOMPARE(Count(u"T_Dept"_s), 0);
    QCOMPARE(Count(u"t_customer"_s), 0);
    QCOMPARE(Count(u"t_userrel"_s), 1);
}

QTEST_GUILESS_MAIN(TestStore)
#include "tst_db_store.moc"
