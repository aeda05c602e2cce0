// The shared CRM helpers against the real server's demo database (SQLite, or
// PostgreSQL when KV_TEST_DB=pg): which customer rows each user type sees, the
// owner pick lists, the goods dictionary and the departments.
#include "TCrmDemoDatabase.h"
#include "TServerTest.h"

#include "TVisibilityRule.h"

#include <QSqlError>
#include <QSqlQuery>

// Checks TVisibilityRule and the TdmMain readers reached through TCrmDemoDatabase against a
// started demo database. initTestCase starts the database, makes kf01 and zj02 report to gw01, and
// caches each customer's owner and owner department in FRows. visibility counts the matching FRows
// itself and compares that number with a count(*) run under the generated condition. The other
// slots compare owner pick lists, goods, goods names and departments with fixed expectations.
// QtTest runs private slots in declaration order, so readsNothingWithoutAConnection closes the
// connection only after every other slot has run, and it reopens it at the end.
class TestCrmCoreDb : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void visibility_data();
    void visibility();
    void mayManageCustomers();
    void ownerChoices_data();
    void ownerChoices();
    void goodsByExchange();
    void goodsCodesToNames_data();
    void goodsCodesToNames();
    void departments();
    void readsNothingWithoutAConnection();

private:
    // One customer row's owner account and that owner's department; when no operator matches the
    // owner, the LEFT JOIN yields NULL, which toString turns into an empty OwnerDept.
    struct TOwnedRow
    {
        QString Owner;
        QString OwnerDept;
    };
    // Filled once by initTestCase; each visibility row derives its expected count from it, so the
    // test follows whatever the demo data holds.
    QList<TOwnedRow> FRows;
    TCrmDemoDatabase FDemo;
};

namespace {

// The LEFT JOIN supplies the alias b that the visibility condition names as b.DeptID, and it keeps
// customers whose owner is no operator, matching how FRows was read.
const QString CustomersWithOwner =
    QStringLiteral("SELECT count(*) FROM t_customer a LEFT JOIN t_operator b ON b.OperID = a.BOperID");

} // namespace

void TestCrmCoreDb::initTestCase()
{
    KV_REQUIRE_DATABASE();
    const QString error = FDemo.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));

    // gw01 gets two subordinates: kf01 in its own department, zj02 in another.
    QSqlQuery query(FDemo.Db());
    // These links must exist before the adviser row of visibility, which expects gw01's condition
    // to admit rows owned by kf01 and zj02 too.
    QVERIFY(query.exec(
        QStringLiteral("UPDATE t_operator SET UpOperID = 'gw01' WHERE OperID IN ('kf01', 'zj02')")));
    QVERIFY(query.exec(QStringLiteral("SELECT a.BOperID, b.DeptID FROM t_customer a "
                                      "LEFT JOIN t_operator b ON b.OperID = a.BOperID")));
    while (query.next())
        FRows.append({query.value(0).toString(), query.value(1).toString()});
    // With no customer rows every expected count would be zero and the comparisons would prove
    // nothing.
    QVERIFY(!FRows.isEmpty());
}

void TestCrmCoreDb::visibility_data()
{
    QTest::addColumn<QString>("operId");
    QTest::addColumn<int>("userType");
    QTest::addColumn<QString>("deptId");
    // Who may own a visible row (empty: anybody) and which department it is in (empty: any).
    QTest::addColumn<QStringList>("owners");
    QTest::addColumn<QString>("ownerDept");

    const QString first = QStringLiteral("0001");
    QTest::newRow("customer") << QStringLiteral("kh01") << 1 << first << QStringList{QStringLiteral("kh01")}
                              << first;
    QTest::newRow("expert") << QStringLiteral("zj01") << 2 << first << QStringList{QStringLiteral("zj01")}
                            << first;
    QTest::newRow("adviser with subordinates")
        << QStringLiteral("gw01") << 4 << first
        << QStringList{QStringLiteral("gw01"), QStringLiteral("kf01"), QStringLiteral("zj02")} << first;
    QTest::newRow("expert of another department")
        << QStringLiteral("zj02") << 2 << QStringLiteral("0002") << QStringList{QStringLiteral("zj02")}
        << QStringLiteral("0002");
    // Staff: any owner, but only rows whose owner sits in department 0001.
    QTest::newRow("staff") << QStringLiteral("kf01") << 3 << first << QStringList() << first;
    QTest::newRow("administrator") << QStringLiteral("admin") << 99 << QString() << QStringList()
                                   << QString();
    // Type 7 has neither list nor department, so the test expects an empty condition and every row
    // counted, as for the administrator.
    QTest::newRow("unknown type") << QStringLiteral("x") << 7 << first << QStringList() << QString();
}

void TestCrmCoreDb::visibility()
{
    QFETCH(QString, operId);
    QFETCH(int, userType);
    QFETCH(QString, deptId);
    QFETCH(QStringList, owners);
    QFETCH(QString, ownerDept);

    // A row counts when its owner is listed (or no list is given) and its department matches (or
    // none is given). For the adviser row, rows owned by zj02 in 0002 fail the department test and
    // are left out.
    int expected = 0;
    for (const TOwnedRow& row : qAsConst(FRows))
        if ((owners.isEmpty() || owners.contains(row.Owner)) &&
            (ownerDept.isEmpty() || row.OwnerDept == ownerDept))
            ++expected;

    const TSqlCondition condition =
        TVisibilityRule::Condition(TCrmDemoDatabase::Context(operId, userType, deptId),
                                   QStringLiteral("a.BOperID"), QStringLiteral("b.DeptID"));
    // Exactly the rows with neither owner list nor department must produce no SQL text at all.
    QCOMPARE(condition.Sql.isEmpty(), owners.isEmpty() && ownerDept.isEmpty());
    // The account and department are bound, never part of the text.
    QVERIFY(!condition.Sql.contains(operId));
    // The administrator's deptId is empty, and an empty string is contained in any text, so that
    // check is skipped.
    if (!deptId.isEmpty())
        QVERIFY(!condition.Sql.contains(deptId));

    QSqlQuery query(FDemo.Dm().Database());
    query.prepare(CustomersWithOwner +
                  (condition.Sql.isEmpty() ? QString() : QStringLiteral(" WHERE ") + condition.Sql));
    // addBindValue is positional, so Values must follow the order of the ? marks in the condition.
    for (const QVariant& value : condition.Values)
        query.addBindValue(value);
    QVERIFY2(query.exec() && query.next(), qPrintable(query.lastError().text()));
    QCOMPARE(query.value(0).toInt(), expected);
}

void TestCrmCoreDb::mayManageCustomers()
{
    // Only types 3 and 99 may manage customers; every other listed type is refused.
    QCOMPARE(TVisibilityRule::MayManageCustomers(3), true);
    QCOMPARE(TVisibilityRule::MayManageCustomers(99), true);
    for (int type : {0, 1, 2, 4, 5})
        QCOMPARE(TVisibilityRule::MayManageCustomers(type), false);
}

void TestCrmCoreDb::ownerChoices_data()
{
    QTest::addColumn<int>("userType");
    QTest::addColumn<QString>("deptId");
    QTest::addColumn<QStringList>("accounts");

    // Accounts are compared in order, so the pick list's sort order is part of what is tested.
    QTest::newRow("staff: own department, no customers or administrators")
        << 3 << QStringLiteral("0001")
        << QStringList{QStringLiteral("gw01"), QStringLiteral("kf01"), QStringLiteral("zj01")};
    QTest::newRow("staff of the other department")
        << 3 << QStringLiteral("0002") << QStringList{QStringLiteral("zj02")};
    // The administrator has no department and comes first on every engine.
    QTest::newRow("administrator: everybody but customers")
        << 99 << QString()
        << QStringList{QStringLiteral("admin"), QStringLiteral("gw01"), QStringLiteral("kf01"),
                       QStringLiteral("zj01"), QStringLiteral("zj02")};
    // Advisers and customers get an empty list, not an error.
    QTest::newRow("adviser chooses nobody") << 4 << QStringLiteral("0001") << QStringList();
    QTest::newRow("customer chooses nobody") << 1 << QStringLiteral("0001") << QStringList();
}

void TestCrmCoreDb::ownerChoices()
{
    QFETCH(int, userType);
    QFETCH(QString, deptId);
    QFETCH(QStringList, accounts);

    QString error;
    // The account "any" is never looked up; the list depends on type and department only.
    const QList<TOperatorChoice> choices =
        FDemo.Dm().OwnerChoices(TCrmDemoDatabase::Context(QStringLiteral("any"), userType, deptId), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QStringList ids;
    for (const TOperatorChoice& choice : choices)
        ids.append(choice.OperID);
    QCOMPARE(ids, accounts);
    // Spot-checks that name and department are filled, using kf01 wherever it appears.
    for (const TOperatorChoice& choice : choices)
        if (choice.OperID == QLatin1String("kf01")) {
            QCOMPARE(choice.OperName, QStringLiteral("客服林晓"));
            QCOMPARE(choice.DeptID, QStringLiteral("0001"));
        }
}

void TestCrmCoreDb::goodsByExchange()
{
    QString error;
    const QList<TGoodsItem> goods = FDemo.Dm().Goods(&error);
    QVERIFY2(error.isEmpty(), qPrintable(error));

    QSqlQuery query(FDemo.Db());
    // Goods must return every t_goods row, so its size equals the raw count.
    QVERIFY(query.exec(QStringLiteral("SELECT count(*) FROM t_goods")) && query.next());
    QCOMPARE(goods.size(), query.value(0).toInt());

    // Ordered by exchange: each exchange's products form one block.
    QStringList exchanges;
    for (const TGoodsItem& item : goods) {
        QVERIFY(!item.Code.isEmpty() && !item.Name.isEmpty());
        // When the exchange changes, the new one must not have been seen before. Example:
        // exchanges A, A, B, A fail at the second A.
        if (exchanges.isEmpty() || exchanges.last() != item.Exchange) {
            QVERIFY2(!exchanges.contains(item.Exchange), qPrintable(item.Exchange));
            exchanges.append(item.Exchange);
        }
    }
    // At least two exchanges, so the block check actually tests an order.
    QVERIFY(exchanges.size() > 1);
    const auto copper = std::find_if(goods.cbegin(), goods.cend(),
                                     [](const TGoodsItem& item) { return item.Code == QLatin1String("cu"); });
    QVERIFY(copper != goods.cend());
    QCOMPARE(copper->Name, QStringLiteral("铜"));
    QCOMPARE(copper->Exchange, QStringLiteral("上海期货交易所"));
}

void TestCrmCoreDb::goodsCodesToNames_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("names");

    // Empty and blank input both give an empty string.
    QTest::newRow("empty list") << QString() << QString();
    QTest::newRow("blank list") << QStringLiteral("  ") << QString();
    QTest::newRow("one") << QStringLiteral("rb") << QStringLiteral("螺纹钢");
    // 上海期货交易所 comes before 中国金融期货交易所, whatever order the list has.
    QTest::newRow("in t_goods order")
        << QStringLiteral("IF,rb,cu") << QStringLiteral("铜,螺纹钢,沪深300股指");
    // Blanks around each code are trimmed before lookup.
    QTest::newRow("blanks around codes") << QStringLiteral(" rb , cu ") << QStringLiteral("铜,螺纹钢");
    // Unknown codes and the empty code after the trailing comma are dropped without error.
    QTest::newRow("unknown codes are left out") << QStringLiteral("xx,rb,") << QStringLiteral("螺纹钢");
    QTest::newRow("nothing matches") << QStringLiteral("xx,yy") << QString();
}

void TestCrmCoreDb::goodsCodesToNames()
{
    QFETCH(QString, codes);
    QFETCH(QString, names);
    QCOMPARE(FDemo.Dm().GoodsCodesToNames(codes), names);
}

void TestCrmCoreDb::departments()
{
    const QList<QPair<QString, QString>> expected = {
        {QStringLiteral("0001"), QStringLiteral("青禾远帆营业一部")},
        {QStringLiteral("0002"), QStringLiteral("青禾远帆营业二部")}};
    QString error;
    // The pairs and their order must match exactly.
    QCOMPARE(FDemo.Dm().Departments(&error), expected);
    QVERIFY(error.isEmpty());
}

void TestCrmCoreDb::readsNothingWithoutAConnection()
{
    TdmMain& dm = FDemo.Dm();
    // Every later call on dm runs without a connection.
    dm.Close();
    QString goodsError;
    QString ownersError;
    QString departmentsError;
    QVERIFY(dm.Goods(&goodsError).isEmpty());
    QVERIFY(dm.OwnerChoices(TCrmDemoDatabase::Context(QStringLiteral("admin"), 99, QString()), &ownersError)
                .isEmpty());
    QVERIFY(dm.Departments(&departmentsError).isEmpty());
    QCOMPARE(dm.GoodsCodesToNames(QStringLiteral("rb")), QString());
    // Each reader must report its own failure through its error argument.
    for (const QString& error : {goodsError, ownersError, departmentsError})
        QVERIFY(!error.isEmpty());
    // Open must succeed again, leaving the connection usable.
    QVERIFY(dm.Open());
}

QTEST_MAIN(TestCrmCoreDb)
#include "tst_crm_core_db.moc"
