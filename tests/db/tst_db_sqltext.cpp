/*
 * Checks SQL text without a database: the SQL Server dialect's rewrites, the script splitter's
 * statement boundaries, and the schema files as read by TSchemaFile. The SQLite schema is the
 * reference; the PostgreSQL and SQL Server files are parsed and compared with it table by table
 * and column by column. The last test runs the SQL Server file through the splitter, so it depends
 * on both the splitter's GO handling and that file's layout.
 */
#include "TSchemaFile.h"
#include "TSqlDialect.h"
#include "TSqlScript.h"

#include <QDateTime>
#include <QTest>

using namespace Qt::StringLiterals;

// SQL no engine here can run: the SQL Server dialect's text, the script splitter, and the three
// schema files declaring the same database.
class TestSqlText : public QObject
{
    Q_OBJECT

private slots:
    void sqlServerLimit_data();
    void sqlServerLimit();
    void sqlServerGoodsOverlapUsesTheFunction();
    void sqlServerBindsWholeSecondDateTimes();

    void scriptStatements_data();
    void scriptStatements();

    void schemaFilesDeclareTheSameDatabase_data();
    void schemaFilesDeclareTheSameDatabase();
    void schemaHasTheTablesTheServiceUses();
    void sqlServerFunctionStartsItsBatch();
};

void TestSqlText::sqlServerLimit_data()
{
    QTest::addColumn<QString>("select");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("expected");

    // TOP (n) goes right after SELECT, and the rest of the text is left as written, placeholders
    // included.
    QTest::newRow("plain") << "SELECT a, b FROM t WHERE x = :x ORDER BY a" << 5
                           << "SELECT TOP (5) a, b FROM t WHERE x = :x ORDER BY a";
    // After DISTINCT, not before it: "select distinct" keeps its case, and TOP follows it.
    QTest::newRow("distinct stays first")
        << "select distinct a from t" << 1 << "select distinct TOP (1) a from t";
    // Leading and trailing blanks and a final semicolon are removed, so the result can be embedded
    // or run as is.
    QTest::newRow("trailing semicolon and blanks")
        << "  SELECT * FROM t ;  " << 10 << "SELECT TOP (10) * FROM t";
    // A negative count is clamped: -3 yields TOP (0), so the query returns no rows.
    QTest::newRow("negative means none") << "SELECT a FROM t" << -3 << "SELECT TOP (0) a FROM t";
}

void TestSqlText::sqlServerLimit()
{
    QFETCH(QString, select);
    QFETCH(int, rows);
    QFETCH(QString, expected);
    QCOMPARE(TSqlDialect::For(TDbEngine::SqlServer)->Limit(select, rows), expected);
}

void TestSqlText::sqlServerGoodsOverlapUsesTheFunction()
{
    // The table-valued function must be schema-qualified and only tested for rows.
    QCOMPARE(TSqlDialect::For(TDbEngine::SqlServer)
                 ->GoodsOverlap(QStringLiteral("c.TradeGoods"), QStringLiteral(":goods")),
             QStringLiteral("EXISTS (SELECT 1 FROM dbo.ufn_GetTradeGoods(c.TradeGoods, :goods))"));
}

void TestSqlText::sqlServerBindsWholeSecondDateTimes()
{
    // The value carries 999 ms on a leap day, so the bound result shows whether milliseconds are
    // dropped.
    const QDateTime value(QDate(2024, 2, 29), QTime(23, 59, 58, 999));
    const QVariant bound = TSqlDialect::For(TDbEngine::SqlServer)->DateTimeValue(value);
    // A typed value, not text: text would depend on the session's DATEFORMAT.
    QCOMPARE(bound.metaType(), QMetaType::fromType<QDateTime>());
    // The milliseconds are cut, not rounded: 23:59:58.999 comes back as 23:59:58, not 23:59:59.
    QCOMPARE(bound.toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)));
}

void TestSqlText::scriptStatements_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QStringList>("expected");

    // Each statement comes back trimmed and without its terminating semicolon.
    QTest::newRow("two statements") << "CREATE TABLE a (x int);\nCREATE TABLE b (y int);\n"
                                    << QStringList{u"CREATE TABLE a (x int)"_s, u"CREATE TABLE b (y int)"_s};
    // Semicolons inside single-quoted text, including after a doubled quote, do not end a
    // statement.
    QTest::newRow("semicolon in text")
        << "INSERT INTO t VALUES ('a;b', 'it''s; ok'); SELECT 1;"
        << QStringList{u"INSERT INTO t VALUES ('a;b', 'it''s; ok')"_s, u"SELECT 1"_s};
    QTest::newRow("semicolon in quoted name")
        << R"(SELECT "a;b" FROM t)" << QStringList{uR"(SELECT "a;b" FROM t)"_s};
    // A comment before a statement stays attached to it, and semicolons in either comment style
    // are ignored. A trailing segment that holds only a comment produces no statement.
    QTest::newRow("comments") << "-- first; note\nSELECT 1; /* x; y */ SELECT 2;\n-- only a comment; here\n"
                              << QStringList{u"-- first; note\nSELECT 1"_s, u"/* x; y */ SELECT 2"_s};
    // Empty and blank-only pieces between semicolons are dropped.
    QTest::newRow("empty statements") << "SELECT 1;;  ;\n" << QStringList{u"SELECT 1"_s};
    // Inside a $$ body, semicolons belong to the body. The statement ends at the first semicolon
    // after the closing $$.
    QTest::newRow("dollar body")
        << "CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql; SELECT 2;"
        << QStringList{u"CREATE FUNCTION f() RETURNS int AS $$ SELECT 1; $$ LANGUAGE sql"_s, u"SELECT 2"_s};
    // A tagged body closes only at the same tag, here $body$.
    QTest::newRow("tagged dollar body")
        << "DO $body$ BEGIN PERFORM 1; END $body$; SELECT 3"
        << QStringList{u"DO $body$ BEGIN PERFORM 1; END $body$"_s, u"SELECT 3"_s};
    // Once a GO line appears, the script splits on GO lines instead, and semicolons stay inside
    // the batches. GO is matched case-insensitively with blanks around it, and the whitespace
    // after the last GO adds no batch.
    QTest::newRow("GO batches keep semicolons")
        << "IF 1 = 1\nSELECT 1;\nSELECT 2;\nGO\n\nCREATE FUNCTION f() RETURNS int AS BEGIN RETURN 1; END\n  "
           "go  \n"
        << QStringList{u"IF 1 = 1\nSELECT 1;\nSELECT 2;"_s,
                       u"CREATE FUNCTION f() RETURNS int AS BEGIN RETURN 1; END"_s};
    // GO must stand alone on its line: inside a word such as GOAL it is ordinary text, and
    // semicolon splitting applies.
    QTest::newRow("GO inside a word is no batch end")
        << "SELECT 1 AS GOAL; SELECT 2" << QStringList{u"SELECT 1 AS GOAL"_s, u"SELECT 2"_s};
}

void TestSqlText::scriptStatements()
{
    QFETCH(QString, script);
    QFETCH(QStringList, expected);
    QCOMPARE(TSqlScript::Statements(script), expected);
}

void TestSqlText::schemaFilesDeclareTheSameDatabase_data()
{
    QTest::addColumn<QString>("file");
    // Each of these is compared against the SQLite file, which is the reference.
    QTest::newRow("postgres") << ":/kv_db/schema/postgres.sql";
    QTest::newRow("sqlserver") << ":/kv_db/schema/sqlserver.sql";
}

void TestSqlText::schemaFilesDeclareTheSameDatabase()
{
    QFETCH(QString, file);
    const TSchemaFile sqlite =
        TSchemaFile::Parse(TSchemaFile::ReadResource(QStringLiteral(":/kv_db/schema/sqlite.sql")));
    const TSchemaFile other = TSchemaFile::Parse(TSchemaFile::ReadResource(file));
    // Unclassified types are checked first, because a type the parser could not reduce would
    // otherwise show up only as a vague kind mismatch below.
    QVERIFY2(sqlite.UnknownTypes.isEmpty(), qPrintable(sqlite.UnknownTypes.join(QLatin1String("; "))));
    QVERIFY2(other.UnknownTypes.isEmpty(), qPrintable(other.UnknownTypes.join(QLatin1String("; "))));

    // QMap keys come back sorted, so this compares the sets of table names regardless of
    // declaration order.
    QCOMPARE(other.Columns.keys(), sqlite.Columns.keys());
    // Columns are compared one by one, rather than as whole lists, so a failure names table.column
    // and both kinds. The order of columns must match too.
    for (auto t = sqlite.Columns.cbegin(); t != sqlite.Columns.cend(); ++t) {
        const QList<TSchemaFile::TColumn>& theirs = other.Columns.value(t.key());
        QCOMPARE(theirs.size(), t.value().size());
        for (qsizetype i = 0; i < theirs.size(); ++i) {
            const QString where = t.key() + QLatin1Char('.') + t.value().at(i).Name;
            QVERIFY2(theirs.at(i) == t.value().at(i),
                     qPrintable(where + QLatin1String(": ") + theirs.at(i).Name + QLatin1Char(' ') +
                                theirs.at(i).Kind + QLatin1String(" vs ") + t.value().at(i).Kind));
        }
    }
    // Key sets, index definitions and seeded operator-type rows must be identical after
    // lower-casing.
    QCOMPARE(other.PrimaryKeys, sqlite.PrimaryKeys);
    QCOMPARE(other.Indexes, sqlite.Indexes);
    QCOMPARE(other.OperatorTypes, sqlite.OperatorTypes);
    // SQLite gets ufn_GetTradeGoods from the program; the others must declare it.
    QVERIFY(other.Functions.contains(QStringLiteral("ufn_gettradegoods")));
}

void TestSqlText::schemaHasTheTablesTheServiceUses()
{
    const TSchemaFile schema =
        TSchemaFile::Parse(TSchemaFile::ReadResource(QStringLiteral(":/kv_db/schema/sqlite.sql")));
    // The twenty tables as lower-cased names, matching the parser's keys.
    const QStringList used = {u"t_operator"_s,
                              u"t_opertype"_s,
                              u"t_dept"_s,
                              u"t_belong"_s,
                              u"t_customer"_s,
                              u"t_custtrace"_s,
                              u"t_expert"_s,
                              u"t_goods"_s,
                              u"t_userrel"_s,
                              u"t_smsmanage_dept"_s,
                              u"t_smsmanage_operator"_s,
                              u"t_login_log"_s,
                              u"t_chatroom"_s,
                              u"t_chatmsg"_s,
                              u"t_sharefile"_s,
                              u"t_roombox"_s,
                              u"t_sms_outbox"_s,
                              u"t_sms_inbox"_s,
                              u"t_webkey"_s,
                              u"t_weibo_token"_s};
    for (const QString& table : used)
        QVERIFY2(schema.Columns.contains(table), qPrintable(table));
    // Equal sizes after the containment loop mean the file declares no table beyond this list.
    QCOMPARE(schema.Columns.size(), used.size());
    // Every table has a key, so rows can be edited and deleted one by one.
    for (const QString& table : used)
        QVERIFY2(!schema.PrimaryKeys.value(table).isEmpty(), qPrintable(table));
    // The seeded T_OperType rows, keyed by TypeID.
    QCOMPARE(schema.OperatorTypes, (QMap<int, QString>{{1, QStringLiteral("客户")},
                                                       {2, QStringLiteral("专家")},
                                                       {3, QStringLiteral("远帆客服")},
                                                       {4, QStringLiteral("财富顾问")},
                                                       {99, QStringLiteral("超级管理员")}}));
}

void TestSqlText::sqlServerFunctionStartsItsBatch()
{
    // SQL Server rejects CREATE FUNCTION anywhere but at the start of a batch.
    const QStringList batches =
        TSqlScript::Statements(TSchemaFile::ReadResource(QStringLiteral(":/kv_db/schema/sqlserver.sql")));
    // More than 20 batches shows that GO separators were found. Without them the file would come
    // back as few large statements, and the check below would prove little.
    QVERIFY(batches.size() > 20);
    int functions = 0;
    for (const QString& batch : batches) {
        QStringList code;
        // Lines that are only comments are set aside, because the splitter keeps a leading comment
        // attached to its batch.
        for (const QString& line : batch.split(QLatin1Char('\n'))) {
            if (!line.trimmed().startsWith(QLatin1String("--")))
                code.append(line);
        }
        // The match on "FUNCTION" is case-sensitive. Exactly one batch may contain it, and that
        // batch must open with the CREATE OR ALTER FUNCTION statement once comment lines are
        // removed.
        if (batch.contains(QLatin1String("FUNCTION"))) {
            ++functions;
            QVERIFY2(
                code.join(QLatin1Char('\n')).trimmed().startsWith(QLatin1String("CREATE OR ALTER FUNCTION")),
                qPrintable(batch));
        }
    }
    QCOMPARE(functions, 1);
}

QTEST_GUILESS_MAIN(TestSqlText)
#include "tst_db_sqltext.moc"
