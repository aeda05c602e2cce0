// The customer list's query against the real server's demo database, SQLite
// or PostgreSQL: a department 0009 of its own with known customers, then each
// search control, the visibility per user type, the computed columns and the
// capital total.
#include "TCrmDemoDatabase.h"
#include "TServerTest.h"

#include "TCustomerQuery.h"
#include "TfrmLoginchart.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

using namespace Qt::StringLiterals;

// Builds departments 0009 and 0008 with known operators, customers, traces and logins in the demo
// database, then runs TCustomerQuery's conditions and TfrmLoginchart::LoginsPerDay against them.
// Names prepares a condition with OrderClause appended, binds its Values and returns the sorted
// CustName values, so each data row only lists the expected names. Day turns a date into the
// dialect's own date-time value, so the same inserts work on SQLite and PostgreSQL. FDialect is
// set only in initTestCase, so Day and every slot depend on it having run first.
// Q_DECLARE_METATYPE lets TCustomerFilter serve as a QTest data column.
Q_DECLARE_METATYPE(TCustomerFilter)

class TestCrmCustomerQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void search_data();
    void search();
    void visibility_data();
    void visibility();
    void computedColumns_data();
    void computedColumns();
    void capitalBoundThatIsNoNumber_data();
    void capitalBoundThatIsNoNumber();
    void total();
    void loginsPerDay_data();
    void loginsPerDay();

private:
    // Builds one ? per column and binds Values positionally, so Values must have as many entries
    // as Columns; it warns with the table name and returns false if the insert fails.
    bool Insert(const QString& Table, const QStringList& Columns, const QVariantList& Values);
    // Year defaults to 2023; for example, Day(3, 10, 0, 0, 2024) is 2024-03-10 at midnight.
    QVariant Day(int Month, int DayOfMonth, int Hour = 0, int Minute = 0, int Year = 2023) const;
    // CustName of every row, sorted; customers without a name show as "-".
    QStringList Names(const TSqlCondition& Query);

    TCrmDemoDatabase FDatabase;
    // Null until initTestCase sets it from the data module.
    const TSqlDialect* FDialect = nullptr;
};

namespace {

// The staff context (s901, type 3, department 0009) used by search, computedColumns, the capital
// checks and total.
TLoginContext Staff()
{
    return TCrmDemoDatabase::Context(u"s901"_s, 3, u"0009"_s);
}

// Takes the list by value, so the caller's list is untouched; comparing sorted lists makes the
// order that OrderClause produces irrelevant.
QStringList Sorted(QStringList Names)
{
    Names.sort();
    return Names;
}

// The names of the five customers initTestCase inserts; visibility uses them to drop the demo
// data's customers from the administrator's result.
const QStringList OwnCustomers = {u"丙五"_s, u"乙三"_s, u"乙四"_s, u"甲一"_s, u"甲二"_s};

} // namespace

QVariant TestCrmCustomerQuery::Day(int Month, int DayOfMonth, int Hour, int Minute, int Year) const
{
    return FDialect->DateTimeValue(QDateTime(QDate(Year, Month, DayOfMonth), QTime(Hour, Minute)));
}

bool TestCrmCustomerQuery::Insert(const QString& Table, const QStringList& Columns,
                                  const QVariantList& Values)
{
    QSqlQuery query(FDatabase.Db());
    QStringList marks;
    for (int i = 0; i < Columns.size(); ++i)
        marks << u"?"_s;
    query.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(Table, Columns.join(u','), marks.join(u',')));
    for (const QVariant& value : Values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << Table << query.lastError().text();
        return false;
    }
    return true;
}

QStringList TestCrmCustomerQuery::Names(const TSqlCondition& Query)
{
    QSqlQuery query(FDatabase.Db());
    query.setForwardOnly(true);
    // OrderClause is appended so the text is the one the list really runs; on failure, a single
    // "<error>" entry makes the later comparison fail with a readable value.
    if (!query.prepare(Query.Sql + TCustomerQuery::OrderClause())) {
        qWarning() << query.lastError().text();
        return {u"<error>"_s};
    }
    for (const QVariant& value : Query.Values)
        query.addBindValue(value);
    if (!query.exec()) {
        qWarning() << query.lastError().text();
        return {u"<error>"_s};
    }
    QStringList names;
    while (query.next())
        names << (query.value(u"CustName"_s).toString().isEmpty() ? u"-"_s
                                                                  : query.value(u"CustName"_s).toString());
    return Sorted(names);
}

void TestCrmCustomerQuery::initTestCase()
{
    KV_REQUIRE_DATABASE();
    const QString error = FDatabase.Start();
    QVERIFY2(error.isEmpty(), qPrintable(error));
    FDialect = &FDatabase.Dm().Dialect();
    // A null QVariant that still carries the QString type, so NULL columns bind with a type;
    // noDate is the same value, named for date columns.
    const QVariant none(QMetaType::fromType<QString>());
    const QVariant noDate = none;

    // 0009 holds the customers under test; 0008 holds one customer that staff of 0009 must not
    // see.
    QVERIFY(Insert(u"T_Dept"_s, {u"DeptID"_s, u"DeptName"_s}, {u"0009"_s, u"测试九部"_s}));
    QVERIFY(Insert(u"T_Dept"_s, {u"DeptID"_s, u"DeptName"_s}, {u"0008"_s, u"测试八部"_s}));
    // OperID, OperName, Type, DeptID, UpOperID, Mobile1, qq, IBTeach, VipSDate, VipEDate, logintimes,
    // LoginDate
    const QList<QVariantList> accounts = {
        {u"s901"_s, u"客服甲"_s, 3, u"0009"_s, none, none, none, 0, noDate, noDate, 0, noDate},
        {u"s902"_s, u"客服乙"_s, 3, u"0009"_s, none, none, none, 0, noDate, noDate, 0, noDate},
        {u"a901"_s, u"顾问甲"_s, 4, u"0009"_s, none, none, none, 0, noDate, noDate, 0, noDate},
        {u"a902"_s, u"助理甲"_s, 3, u"0009"_s, u"a901"_s, none, none, 0, noDate, noDate, 0, noDate},
        {u"x901"_s, u"客服丙"_s, 3, u"0008"_s, none, none, none, 0, noDate, noDate, 0, noDate},
        {u"c901"_s, u"甲一"_s, 1, u"0009"_s, none, u"13811110001"_s, u"5550001"_s, 1, Day(3, 10),
         Day(3, 10, 0, 0, 2024), 7, Day(4, 1, 9)},
        {u"c902"_s, u"甲二"_s, 1, u"0009"_s, none, u"13899999999"_s, none, 0, noDate, noDate, 2,
         Day(3, 15, 10)},
        {u"c903"_s, u"乙三"_s, 1, u"0009"_s, none, u"13922220003"_s, u"5559999"_s, 0, noDate, noDate, 0,
         noDate},
        {u"c905"_s, u"丙五"_s, 1, u"0008"_s, none, none, none, 0, noDate, noDate, 1, Day(1, 1, 8)},
    };
    // A902's UpOperID a901 makes it a901's subordinate. Only c901 has VIP dates, IBTeach 1, 7
    // logins and a LoginDate of 2023-04-01 09:00. UseFlag 1 is appended as the thirteenth value of
    // every account.
    for (const QVariantList& a : accounts) {
        QVERIFY(Insert(u"t_operator"_s,
                       {u"OperID"_s, u"OperName"_s, u"Type"_s, u"DeptID"_s, u"UpOperID"_s, u"Mobile1"_s,
                        u"qq"_s, u"IBTeach"_s, u"VipSDate"_s, u"VipEDate"_s, u"logintimes"_s, u"LoginDate"_s,
                        u"UseFlag"_s},
                       a + QVariantList{1}));
    }
    // OperID, BOperID, CustName, Property, Mobile1, qq, Moneys, TradeGoods, RegDate, OpenDate,
    // IfTrade, IfKestrovan, IfCapiManage, IfStock, MarketType, Mo
    const QList<QVariantList> customers = {
        {u"c901"_s, u"s901"_s, u"甲一"_s, 0, u"13811110001"_s, u"5550001"_s, 50, u"rb,hc"_s, Day(3, 1, 10),
         Day(3, 5), 1, 0, 0, 0, 0, 0},
        {u"c902"_s, u"s902"_s, u"甲二"_s, 1, u"13811110002"_s, none, 120, u"au,ag"_s, Day(3, 10), noDate, 0,
         1, 1, 0, 1, 1},
        {u"c903"_s, u"a902"_s, u"乙三"_s, 0, u"13922220003"_s, u"5550003"_s, 300, u"m,y"_s, Day(3, 10, 8, 30),
         noDate, 0, 0, 0, 1, 2, 2},
        {none, u"a901"_s, u"乙四"_s, 0, u"13811110004"_s, none, 20, none, Day(2, 28, 23), noDate, 0, 0, 0, 0,
         3, 0},
        {u"c905"_s, u"x901"_s, u"丙五"_s, 0, none, none, 999, u"rb"_s, Day(3, 2), noDate, 0, 0, 0, 0, 0, 0},
    };
    // Moneys are 50, 120, 300 and 20 in 0009, and 999 for 丙五, which x901 of 0008 owns. 乙四 has no
    // account (its OperID is NULL), and a902, the subordinate, owns 乙三.
    for (const QVariantList& c : customers) {
        QVERIFY(Insert(u"t_customer"_s,
                       {u"OperID"_s, u"BOperID"_s, u"CustName"_s, u"Property"_s, u"Mobile1"_s, u"qq"_s,
                        u"Moneys"_s, u"TradeGoods"_s, u"RegDate"_s, u"OpenDate"_s, u"IfTrade"_s,
                        u"IfKestrovan"_s, u"IfCapiManage"_s, u"IfStock"_s, u"MarketType"_s, u"Mo"_s},
                       c));
    }
    // Two traces on c901's customer row, dated 03-02 and 03-03, give 甲一 a tracenum of 2.
    const int first = FDatabase.CustomerNo(u"c901"_s);
    for (int i = 0; i < 2; ++i)
        QVERIFY(Insert(u"t_custtrace"_s, {u"CustNo"_s, u"tracedate"_s, u"tracecont"_s},
                       {first, Day(3, 2 + i), u"回访"_s}));
    // Distinct accounts per day: on 03-20, c901 (twice) and c903 make 2; on 03-22, c901 at 23:30
    // makes 1; on 03-24, c902 (twice) makes 1.
    const QList<QVariantList> logins = {{u"c901"_s, Day(3, 20, 9)}, {u"c901"_s, Day(3, 20, 18)},
                                        {u"c903"_s, Day(3, 20, 8)}, {u"c901"_s, Day(3, 22, 23, 30)},
                                        {u"c902"_s, Day(3, 24)},    {u"c902"_s, Day(3, 24, 12)}};
    for (const QVariantList& l : logins)
        QVERIFY(Insert(u"t_login_log"_s, {u"OperID"_s, u"UpLoginDate"_s}, l));
}

void TestCrmCustomerQuery::search_data()
{
    QTest::addColumn<TCustomerFilter>("filter");
    QTest::addColumn<QStringList>("expected");
    // Every department 0009 customer that staff s901 sees; 丙五 in 0008 never appears.
    const QStringList all = {u"乙三"_s, u"乙四"_s, u"甲一"_s, u"甲二"_s};
    // Starts from a default filter and lets the given lambda set fields; the helpers below wrap
    // the fields most rows set.
    const auto with = [](auto Set) {
        TCustomerFilter filter;
        Set(filter);
        return filter;
    };
    const auto dates = [&with](const QString& Kind, QDate Start, QDate End) {
        return with([&](TCustomerFilter& f) {
            f.DateKind = Kind;
            f.Start = Start;
            f.End = End;
        });
    };
    const auto capital = [&with](const QString& Op, const QString& Low, const QString& High) {
        return with([&](TCustomerFilter& f) {
            f.CapitalOp = Op;
            f.Capital1 = Low;
            f.Capital2 = High;
        });
    };
    const auto text = [&with](const QString& Text) {
        return with([&](TCustomerFilter& f) { f.Text = Text; });
    };
    const auto state = [&with](const QString& State) {
        return with([&](TCustomerFilter& f) { f.CustomerState = State; });
    };
    const auto goods = [&with](const QString& Codes) {
        return with([&](TCustomerFilter& f) { f.Goods = Codes; });
    };

    QTest::newRow("nothing filled") << TCustomerFilter() << all;
    // Each field is trimmed, so blank text adds no condition.
    QTest::newRow("blank texts add nothing") << with([](TCustomerFilter& f) {
        f.OwnerID = u"  "_s;
        f.Text = u" "_s;
        f.Goods = u" "_s;
        f.DeptID = u" "_s;
    }) << all;
    QTest::newRow("owner") << with([](TCustomerFilter& f) { f.OwnerID = u"s902"_s; })
                           << QStringList{u"甲二"_s};

    QTest::newRow("name prefix, trimmed") << text(u" 甲 "_s) << QStringList{u"甲一"_s, u"甲二"_s};
    // Text matches only from the start of a field.
    QTest::newRow("a name's middle is no prefix") << text(u"一"_s) << QStringList();
    // Matches the customers' Mobile1 values 13811110001, 13811110002 and 13811110004.
    QTest::newRow("mobile prefix") << text(u"1381111"_s) << QStringList{u"乙四"_s, u"甲一"_s, u"甲二"_s};
    QTest::newRow("account prefix") << text(u"c90"_s) << QStringList{u"乙三"_s, u"甲一"_s, u"甲二"_s};
    // Matches the customers' qq values 5550001 and 5550003; 甲二 has no QQ.
    QTest::newRow("QQ prefix") << text(u"555000"_s) << QStringList{u"乙三"_s, u"甲一"_s};
    // The text is bound, so the quotes are searched literally and match nothing.
    QTest::newRow("quote in the text is data") << text(u"甲' OR '1'='1"_s) << QStringList();

    QTest::newRow("开户") << state(u"开户"_s) << QStringList{u"甲一"_s};
    QTest::newRow("理财") << state(u"理财"_s) << QStringList{u"甲二"_s};
    // The VIP state is read from the account, and only c901 has VIP dates.
    QTest::newRow("VIP of the account") << state(u"VIP"_s) << QStringList{u"甲一"_s};
    QTest::newRow("重点") << state(u"重点"_s) << QStringList{u"甲二"_s};
    QTest::newRow("现货商") << state(u"现货商"_s) << QStringList{u"乙三"_s};

    // Matches customers whose TradeGoods shares a code: hc appears only in "rb,hc", and 丙五's rb
    // lies outside the visible rows anyway.
    QTest::newRow("goods, one shared code") << goods(u"hc"_s) << QStringList{u"甲一"_s};
    QTest::newRow("goods, codes of two customers") << goods(u"ag,m"_s) << QStringList{u"乙三"_s, u"甲二"_s};
    QTest::newRow("goods, none shared") << goods(u"cu,zn"_s) << QStringList();

    // RegDate: 甲一 at 03-01 10:00 and 甲二 at 03-10 00:00 fall inside, while 乙三 at 03-10 08:30 falls
    // outside, so the end bound is the end day's midnight.
    QTest::newRow("注册日期: midnight of the end day is in, later that day is out")
        << dates(u"注册日期"_s, QDate(2023, 3, 1), QDate(2023, 3, 10)) << QStringList{u"甲一"_s, u"甲二"_s};
    // Ending on 03-11 covers all of 03-10, taking in both 甲二 at midnight and 乙三 at 08:30.
    QTest::newRow("注册日期 over two days")
        << dates(u"注册日期"_s, QDate(2023, 3, 10), QDate(2023, 3, 11)) << QStringList{u"乙三"_s, u"甲二"_s};
    QTest::newRow("开户日期 of one day")
        << dates(u"开户日期"_s, QDate(2023, 3, 5), QDate(2023, 3, 5)) << QStringList{u"甲一"_s};
    // Unlike 注册日期, this reads t_login_log and includes the whole end day, so c901's 23:30 login on
    // 03-22 counts.
    QTest::newRow("上线日期: the whole end day")
        << dates(u"上线日期"_s, QDate(2023, 3, 22), QDate(2023, 3, 22)) << QStringList{u"甲一"_s};
    QTest::newRow("上线日期: the start day from midnight")
        << dates(u"上线日期"_s, QDate(2023, 3, 24), QDate(2023, 3, 30)) << QStringList{u"甲二"_s};
    QTest::newRow("上线日期: a day without logins")
        << dates(u"上线日期"_s, QDate(2023, 3, 21), QDate(2023, 3, 21)) << QStringList();
    // C901 has three logins in March, yet 甲一 appears only once.
    QTest::newRow("上线日期: several logins, one row each")
        << dates(u"上线日期"_s, QDate(2023, 3, 1), QDate(2023, 3, 31))
        << QStringList{u"乙三"_s, u"甲一"_s, u"甲二"_s};
    QTest::newRow("VIP开始日期") << dates(u"VIP开始日期"_s, QDate(2023, 3, 1), QDate(2023, 3, 10))
                                 << QStringList{u"甲一"_s};
    QTest::newRow("VIP截止日期") << dates(u"VIP截止日期"_s, QDate(2024, 3, 1), QDate(2024, 3, 31))
                                 << QStringList{u"甲一"_s};
    // Only the end counts: LoginDate must be before 04-02. C901 (04-01 09:00) and c902 (03-15)
    // qualify; c903 has no date.
    QTest::newRow("上次登录日期 ignores the start date")
        << dates(u"上次登录日期"_s, QDate(2030, 1, 1), QDate(2023, 4, 2))
        << QStringList{u"甲一"_s, u"甲二"_s};
    // C901's 04-01 09:00 is not before 04-01 midnight, which leaves only 甲二.
    QTest::newRow("上次登录日期: a login on the end day is not before it")
        << dates(u"上次登录日期"_s, QDate(2023, 4, 1), QDate(2023, 4, 1)) << QStringList{u"甲二"_s};

    // Mo values are 0 for 甲一 and 乙四, 1 for 甲二, and 2 for 乙三.
    QTest::newRow("QQ状态 未加") << with([](TCustomerFilter& f) { f.Mo = 1; }) << QStringList{u"甲二"_s};
    QTest::newRow("QQ状态 已加") << with([](TCustomerFilter& f) { f.Mo = 0; })
                                 << QStringList{u"乙四"_s, u"甲一"_s};
    QTest::newRow("QQ状态 空号") << with([](TCustomerFilter& f) { f.Mo = 2; }) << QStringList{u"乙三"_s};

    // 之间 includes both bounds: 20, 50 and 120 qualify, 300 does not.
    QTest::newRow("之间, bounds included")
        << capital(u"之间"_s, u"20"_s, u"120"_s) << QStringList{u"乙四"_s, u"甲一"_s, u"甲二"_s};
    // 之间 needs both bounds; with one missing, no capital condition is added.
    QTest::newRow("之间 with only the lower bound") << capital(u"之间"_s, u"100"_s, QString()) << all;
    QTest::newRow("之间 with only the upper bound") << capital(u"之间"_s, QString(), u"100"_s) << all;
    // 大于 compares with Capital2 (100) and ignores Capital1, which selects 120 and 300.
    QTest::newRow("大于 reads the second bound")
        << capital(u"大于"_s, u"1000"_s, u"100"_s) << QStringList{u"乙三"_s, u"甲二"_s};
    QTest::newRow("大于 a fraction") << capital(u"大于"_s, QString(), u"49.5"_s)
                                     << QStringList{u"乙三"_s, u"甲一"_s, u"甲二"_s};
    QTest::newRow("之间 fractions") << capital(u"之间"_s, u"19.5"_s, u"120.5"_s)
                                    << QStringList{u"乙四"_s, u"甲一"_s, u"甲二"_s};
    QTest::newRow("小于 a fraction") << capital(u"小于"_s, QString(), u"50.5"_s)
                                     << QStringList{u"乙四"_s, u"甲一"_s};
    QTest::newRow("等于 a fraction") << capital(u"等于"_s, QString(), u"50.5"_s) << QStringList();
    // A bound this large still parses as a number; it simply matches no row.
    QTest::newRow("大于 beyond the column's range")
        << capital(u"大于"_s, QString(), u"1e12"_s) << QStringList();
    QTest::newRow("小于") << capital(u"小于"_s, QString(), u"50"_s) << QStringList{u"乙四"_s};
    // The bound is trimmed before it is parsed.
    QTest::newRow("等于") << capital(u"等于"_s, QString(), u" 300 "_s) << QStringList{u"乙三"_s};
    // 大于 without Capital2 adds no condition.
    QTest::newRow("大于 without the second bound") << capital(u"大于"_s, u"100"_s, QString()) << all;
    QTest::newRow("empty item adds nothing") << capital(QString(), u"1"_s, u"2"_s) << all;

    QTest::newRow("期民") << with([](TCustomerFilter& f) { f.Property = 0; })
                          << QStringList{u"乙三"_s, u"乙四"_s, u"甲一"_s};
    QTest::newRow("非期民") << with([](TCustomerFilter& f) { f.Property = 1; }) << QStringList{u"甲二"_s};
    QTest::newRow("大鱼") << with([](TCustomerFilter& f) { f.MarketType = 2; }) << QStringList{u"乙三"_s};
    QTest::newRow("服务鱼") << with([](TCustomerFilter& f) { f.MarketType = 3; }) << QStringList{u"乙四"_s};
    // The department filter only narrows the visible rows; staff of 0009 asking for 0008 get
    // nothing.
    QTest::newRow("department within the visible rows")
        << with([](TCustomerFilter& f) { f.DeptID = u"0008"_s; }) << QStringList();

    // Conditions are ANDed: 甲 matches 甲一 and 甲二, and only 甲二 is also 重点.
    QTest::newRow("conditions combine") << with([](TCustomerFilter& f) {
        f.Text = u"甲"_s;
        f.CustomerState = u"重点"_s;
    }) << QStringList{u"甲二"_s};
}

void TestCrmCustomerQuery::search()
{
    QFETCH(TCustomerFilter, filter);
    QFETCH(QStringList, expected);
    const TLoginContext staff = Staff();
    QString error;
    // Search returns no condition, and fills error, when the filter cannot be turned into SQL.
    const std::optional<TSqlCondition> query = TCustomerQuery(*FDialect, staff).Search(filter, &error);
    QVERIFY2(query, qPrintable(error));
    QCOMPARE(Names(*query), Sorted(expected));
}

void TestCrmCustomerQuery::visibility_data()
{
    QTest::addColumn<int>("userType");
    QTest::addColumn<QString>("operId");
    QTest::addColumn<QString>("deptId");
    QTest::addColumn<QString>("filterDept");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("staff: the department") << 3 << u"s901"_s << u"0009"_s << QString()
                                           << QStringList{u"乙三"_s, u"乙四"_s, u"甲一"_s, u"甲二"_s};
    QTest::newRow("staff of another department")
        << 3 << u"x901"_s << u"0008"_s << QString() << QStringList{u"丙五"_s};
    // A901 owns 乙四, and a902, its subordinate, owns 乙三.
    QTest::newRow("adviser: own and subordinates' customers")
        << 4 << u"a901"_s << u"0009"_s << QString() << QStringList{u"乙三"_s, u"乙四"_s};
    // The owners sit in 0009, so a context in 0008 shows nothing.
    QTest::newRow("adviser outside the owners' department")
        << 4 << u"a901"_s << u"0008"_s << QString() << QStringList();
    // Type 2 with s901 sees only the customer s901 owns.
    QTest::newRow("expert: own customers")
        << 2 << u"s901"_s << u"0009"_s << QString() << QStringList{u"甲一"_s};
    QTest::newRow("administrator: everybody's") << 99 << u"admin"_s << QString() << QString() << OwnCustomers;
    QTest::newRow("administrator by department")
        << 99 << u"admin"_s << QString() << u"0008"_s << QStringList{u"丙五"_s};
}

void TestCrmCustomerQuery::visibility()
{
    QFETCH(int, userType);
    QFETCH(QString, operId);
    QFETCH(QString, deptId);
    QFETCH(QString, filterDept);
    QFETCH(QStringList, expected);
    const TLoginContext context = TCrmDemoDatabase::Context(operId, userType, deptId);
    TCustomerFilter filter;
    filter.DeptID = filterDept;
    const std::optional<TSqlCondition> query = TCustomerQuery(*FDialect, context).Search(filter);
    QVERIFY(query);
    QStringList names = Names(*query);
    // The administrator also sees the demo data's customers, so the full count is checked first
    // and only the names from OwnCustomers are kept for the comparison.
    if (userType == 99 && filterDept.isEmpty()) {
        // Every customer, those of the demo data too.
        QSqlQuery count(FDatabase.Db());
        QVERIFY(count.exec(u"SELECT COUNT(*) FROM t_customer"_s) && count.next());
        QCOMPARE(names.size(), count.value(0).toInt());
        names.removeIf([](const QString& Name) { return !OwnCustomers.contains(Name); });
    }
    QCOMPARE(names, Sorted(expected));
}

void TestCrmCustomerQuery::computedColumns_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariantMap>("values");
    // 甲一's account and customer row hold the same Mobile1 and qq, so both state columns are 1; the
    // two traces give tracenum 2.
    QTest::newRow("account matches the record")
        << u"甲一"_s << QVariantMap{{u"tracenum"_s, 2},        {u"state_open"_s, 1},
                                    {u"state_trade"_s, 1},     {u"state_kestrovan"_s, 0},
                                    {u"state_qq"_s, 1},        {u"state_mobile1"_s, 1},
                                    {u"bdeptid"_s, u"0009"_s}, {u"bopername"_s, u"客服甲"_s},
                                    {u"logintimes"_s, 7},      {u"ibteach"_s, 1}};
    // The account's qq 5559999 differs from the customer's 5550003, which gives state_qq 0, while
    // the equal mobiles give 1.
    QTest::newRow("account differs from the record")
        << u"乙三"_s
        << QVariantMap{{u"tracenum"_s, 0},      {u"state_open"_s, 0},    {u"state_kestrovan"_s, 0},
                       {u"state_qq"_s, 0},      {u"state_mobile1"_s, 1}, {u"bopername"_s, u"助理甲"_s},
                       {u"DeptID"_s, QString()}};
    // Both QQs are NULL, which still yields state_qq 1; the mobiles 13899999999 and 13811110002
    // differ, which gives 0.
    QTest::newRow("no QQ on either side")
        << u"甲二"_s
        << QVariantMap{
               {u"state_qq"_s, 1}, {u"state_mobile1"_s, 0}, {u"state_kestrovan"_s, 1}, {u"state_trade"_s, 0}};
    // Without an account, logintimes is NULL; the state columns then read 1 for QQ and 0 for
    // mobile.
    QTest::newRow("no account at all") << u"乙四"_s
                                       << QVariantMap{{u"state_qq"_s, 1},
                                                      {u"state_mobile1"_s, 0},
                                                      {u"logintimes"_s, QVariant()},
                                                      {u"bopername"_s, u"顾问甲"_s}};
}

void TestCrmCustomerQuery::computedColumns()
{
    QFETCH(QString, name);
    QFETCH(QVariantMap, values);
    const TLoginContext staff = Staff();
    const TSqlCondition base = TCustomerQuery(*FDialect, staff).Base();
    QSqlQuery query(FDatabase.Db());
    // Appending " AND" relies on Base's SQL already ending in a WHERE condition.
    QVERIFY(query.prepare(base.Sql + u" AND a.CustName = ?"_s));
    for (const QVariant& value : base.Values)
        query.addBindValue(value);
    query.addBindValue(name);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    QVERIFY(query.next());
    // Columns are looked up by name. An invalid expectation means the column must be NULL; ints
    // are compared as numbers and everything else as text.
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QVariant actual = query.value(it.key());
        if (!it.value().isValid())
            QVERIFY2(actual.isNull(), qPrintable(it.key()));
        else if (it.value().typeId() == QMetaType::Int)
            QCOMPARE(actual.toInt(), it.value().toInt());
        else
            QCOMPARE(actual.toString(), it.value().toString());
    }
    // Each name must match exactly one row.
    QVERIFY(!query.next());
}

void TestCrmCustomerQuery::capitalBoundThatIsNoNumber_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");
    QTest::newRow("之间, lower bound") << u"之间"_s << u"abc"_s << u"10"_s;
    QTest::newRow("之间, upper bound") << u"之间"_s << u"1"_s << u"1o"_s;
    QTest::newRow("大于") << u"大于"_s << QString() << u"5万"_s;
    QTest::newRow("not a finite number") << u"小于"_s << QString() << u"nan"_s;
    // Even SQL text is rejected as a bound rather than passed on.
    QTest::newRow("等于, SQL as a bound") << u"等于"_s << QString() << u"1 OR 1=1"_s;
}

void TestCrmCustomerQuery::capitalBoundThatIsNoNumber()
{
    QFETCH(QString, op);
    QFETCH(QString, low);
    QFETCH(QString, high);
    TCustomerFilter filter;
    filter.CapitalOp = op;
    filter.Capital1 = low;
    filter.Capital2 = high;
    QString error;
    const TLoginContext staff = Staff();
    // Any bound that fails to parse cancels the whole search with the message below.
    QVERIFY(!TCustomerQuery(*FDialect, staff).Search(filter, &error));
    QCOMPARE(error, u"资金量必须是数字！"_s);
}

void TestCrmCustomerQuery::total()
{
    const TLoginContext staff = Staff();
    const TCustomerQuery customers(*FDialect, staff);
    const auto sum = [this](const TSqlCondition& Query) {
        QSqlQuery query(FDatabase.Db());
        query.prepare(TCustomerQuery::Total(Query).Sql);
        for (const QVariant& value : Query.Values)
            query.addBindValue(value);
        if (!query.exec() || !query.next())
            return QVariant(u"<error> "_s + query.lastError().text());
        return query.value(0);
    };
    // 50 + 120 + 300 + 20 = 490; 丙五's 999 lies outside the staff's rows.
    QCOMPARE(sum(customers.Base()).toInt(), 490);
    TCustomerFilter filter;
    filter.Text = u"甲"_s;
    // 甲 keeps 甲一 and 甲二: 50 + 120 = 170.
    QCOMPARE(sum(*customers.Search(filter)).toInt(), 170);
    filter.Text = u"nobody"_s;
    // With no rows, SUM yields NULL rather than 0.
    QVERIFY(sum(*customers.Search(filter)).isNull());

    const TLoginContext admin = TCrmDemoDatabase::Context(u"admin"_s, 99, QString());
    QSqlQuery all(FDatabase.Db());
    QVERIFY(all.exec(u"SELECT SUM(Moneys) FROM t_customer"_s) && all.next());
    QCOMPARE(sum(TCustomerQuery(*FDialect, admin).Base()).toInt(), all.value(0).toInt());
}

using TDayCounts = QList<QPair<QDate, int>>;

void TestCrmCustomerQuery::loginsPerDay_data()
{
    QTest::addColumn<int>("userType");
    QTest::addColumn<QString>("operId");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QDate>("end");
    QTest::addColumn<TDayCounts>("expected");
    const QDate first(2023, 3, 1);
    const QDate last(2023, 3, 31);
    const TDayCounts all = {{QDate(2023, 3, 20), 2}, {QDate(2023, 3, 22), 1}, {QDate(2023, 3, 24), 1}};
    // Several logins by one account on one day count once; see the counts in initTestCase.
    QTest::newRow("all customers, each account once a day")
        << 3 << u"s901"_s << QString() << first << last << all;
    // S902 owns only 甲二, whose account c902 logged in on 03-24.
    QTest::newRow("the chosen owner's customers")
        << 3 << u"s901"_s << u"s902"_s << first << last << TDayCounts{{QDate(2023, 3, 24), 1}};
    // A901's own customer 乙四 has no account and so no logins.
    QTest::newRow("an adviser's own customers only")
        << 4 << u"a901"_s << QString() << first << last << TDayCounts();
    // Choosing s901 counts c901's logins on 03-20 and 03-22.
    QTest::newRow("an adviser choosing an owner")
        << 4 << u"a901"_s << u"s901"_s << first << last
        << TDayCounts{{QDate(2023, 3, 20), 1}, {QDate(2023, 3, 22), 1}};
    QTest::newRow("staff see every department") << 3 << u"x901"_s << QString() << first << last << all;
    // A one-day range runs to the end of that day, so the 23:30 login counts.
    QTest::newRow("one day, up to its end") << 99 << u"admin"_s << QString() << QDate(2023, 3, 22)
                                            << QDate(2023, 3, 22) << TDayCounts{{QDate(2023, 3, 22), 1}};
    QTest::newRow("a range without logins")
        << 99 << u"admin"_s << QString() << QDate(2023, 3, 21) << QDate(2023, 3, 21) << TDayCounts();
}

void TestCrmCustomerQuery::loginsPerDay()
{
    QFETCH(int, userType);
    QFETCH(QString, operId);
    QFETCH(QString, owner);
    QFETCH(QDate, start);
    QFETCH(QDate, end);
    QFETCH(TDayCounts, expected);
    // Every row uses department 0009 in the context, whatever its account.
    const TLoginContext context = TCrmDemoDatabase::Context(operId, userType, u"0009"_s);
    QString error;
    // No value, with error filled, when the query fails.
    const std::optional<TDayCounts> days =
        TfrmLoginchart::LoginsPerDay(FDatabase.Dm(), context, owner, start, end, &error);
    QVERIFY2(days, qPrintable(error));
    QCOMPARE(*days, expected);
}

QTEST_GUILESS_MAIN(TestCrmCustomerQuery)
#include "tst_crm_customer_query.moc"
