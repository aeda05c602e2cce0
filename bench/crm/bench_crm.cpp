// The customer list at 100,000 customers, about 300,000 follow-ups and 300,000 logins: opening it
// as service staff, as a wealth adviser and as an administrator (base query with the visibility
// condition and the order clause, every row loaded into the grid's model), a prefix search, a goods
// search, a login-day search and the capital total, each as a median and as a ratio to a bare
// SELECT COUNT(*) FROM t_customer measured in the same run. SQLite on a temporary file always;
// PostgreSQL too, in a database of its own, when KV_TEST_PG_URL names a server.
#include "TCrmRowsModel.h"
#include "TCustomerQuery.h"
#include "TDatabaseUrl.h"
#include "TDemoData.h"
#include "TLoginContext.h"
#include "TSchema.h"
#include "TSqlDialect.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

constexpr int CustomerCount = 100000;
constexpr int DepartmentCount = 20;
constexpr int AdvisersPerDepartment = 4;
constexpr int AssistantsPerAdviser = 2; // advisers whose superior is an adviser
constexpr int AccountEvery = 5;         // one record in five has a customer account
constexpr int LoginDays = 45;           // each account logs in every third day
constexpr int Runs = 5;
constexpr double GoalSeconds = 1.0;

const QString Connection = QStringLiteral("bench_crm");

QString DeptID(int Dept)
{
    return QStringLiteral("%1").arg(Dept, 4, 10, QLatin1Char('0'));
}

// kf01 is the staff of 0001, gw011 its first adviser, gw0111 and gw0112 that adviser's assistants.
QString Staff(int Dept)
{
    return QStringLiteral("kf%1").arg(Dept, 2, 10, QLatin1Char('0'));
}
QString Adviser(int Dept, int Adviser)
{
    return QStringLiteral("gw%1%2").arg(Dept, 2, 10, QLatin1Char('0')).arg(Adviser);
}
QString Assistant(int Dept, int Adviser, int Assistant)
{
    return QStringLiteral("gw%1%2%3").arg(Dept, 2, 10, QLatin1Char('0')).arg(Adviser).arg(Assistant);
}

double Seconds(const std::function<void()>& Work)
{
    QElapsedTimer timer;
    timer.start();
    Work();
    return double(timer.nsecsElapsed()) / 1e9;
}

double Median(int RunCount, const std::function<void()>& Work)
{
    std::vector<double> times;
    for (int i = 0; i < RunCount; ++i)
        times.push_back(Seconds(Work));
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool Fail(const QString& What, const QSqlQuery& Query)
{
    std::fprintf(stderr, "bench_crm: %s: %s\n", qPrintable(What), qPrintable(Query.lastError().text()));
    return false;
}

QSqlQuery Prepared(const QString& Sql, const QVariantList& Values = {})
{
    QSqlQuery query(QSqlDatabase::database(Connection));
    query.setForwardOnly(true);
    if (!query.prepare(Sql))
        Fail(QStringLiteral("prepare"), query);
    for (qsizetype i = 0; i < Values.size(); ++i)
        query.bindValue(int(i), Values.at(i));
    return query;
}

int Scalar(const QString& Sql, const QVariantList& Values = {})
{
    QSqlQuery query = Prepared(Sql, Values);
    if (!query.exec() || !query.next()) {
        Fail(Sql, query);
        return -1;
    }
    return query.value(0).toInt();
}

// Staff, advisers and their assistants own the records in equal shares.
QList<TDemoOwner> Owners()
{
    QList<TDemoOwner> owners;
    for (int d = 1; d <= DepartmentCount; ++d) {
        owners.append({Staff(d), DeptID(d), 1});
        for (int a = 1; a <= AdvisersPerDepartment; ++a) {
            owners.append({Adviser(d, a), DeptID(d), 1});
            for (int s = 1; s <= AssistantsPerAdviser; ++s)
                owners.append({Assistant(d, a, s), DeptID(d), 1});
        }
    }
    return owners;
}

bool AddAccount(QSqlQuery& Insert, const QVariantList& Values)
{
    for (qsizetype i = 0; i < Values.size(); ++i)
        Insert.bindValue(int(i), Values.at(i));
    return Insert.exec() || Fail(QStringLiteral("account"), Insert);
}

// Fifteen logins of every customer account over the last 45 days, one statement a day.
bool AddLogins(const TSqlDialect& Dialect, const QDateTime& Now)
{
    QSqlQuery insert = Prepared(
        QStringLiteral("INSERT INTO t_login_log (OperID, UpLoginDate, DownLoginDate, OnLineTimes) "
                       "SELECT OperID, ?, ?, ? FROM t_operator WHERE Type = 1 AND logintimes % 3 = ?"));
    for (int day = 1; day <= LoginDays; ++day) {
        const QDateTime up(Now.date().addDays(-day), QTime(8 + day % 12, 0));
        const int minutes = 10 + day * 7;
        insert.bindValue(0, Dialect.DateTimeValue(up));
        insert.bindValue(1, Dialect.DateTimeValue(up.addSecs(minutes * 60)));
        insert.bindValue(2, minutes);
        insert.bindValue(3, day % 3);
        if (!insert.exec())
            return Fail(QStringLiteral("logins"), insert);
    }
    return true;
}

// The administrator, the departments and their staff and advisers, and a customer account for
// every fifth record, mostly with the record's mobile and QQ (the list colours the others).
bool AddAccounts(const TSqlDialect& Dialect)
{
    QSqlDatabase db = QSqlDatabase::database(Connection);
    if (!db.transaction())
        return false;
    QSqlQuery dept =
        Prepared(QStringLiteral("INSERT INTO T_Dept (DeptID, DeptName, DeptEnumModule) VALUES (?, ?, ?)"));
    for (int d = 1; d <= DepartmentCount; ++d) {
        dept.bindValue(0, DeptID(d));
        dept.bindValue(1, QStringLiteral("营业%1部").arg(d));
        dept.bindValue(2, QStringLiteral("0,21"));
        if (!dept.exec())
            return Fail(QStringLiteral("department"), dept);
    }
    QSqlQuery insert = Prepared(QStringLiteral(
        "INSERT INTO t_operator (OperID, OperName, Password, Type, EnumModule, DeptID, UpOperID, "
        "Mobile1, qq, UseFlag, IBTeach, VipSDate, VipEDate, logintimes, LoginDate) "
        "VALUES (?, ?, 'x', ?, '0,21', ?, ?, ?, ?, 1, ?, ?, ?, ?, ?)"));
    const QVariant none(QMetaType::fromType<QString>());
    const QDateTime now = QDateTime::currentDateTime();
    if (!AddAccount(insert, {QStringLiteral("admin"), QStringLiteral("管理员"), 99, none, none, none, none, 0,
                             none, none, 0, none}))
        return false;
    for (int d = 1; d <= DepartmentCount; ++d) {
        if (!AddAccount(insert, {Staff(d), QStringLiteral("客服%1").arg(d), 3, DeptID(d), none, none, none, 0,
                                 none, none, 0, none}))
            return false;
        for (int a = 1; a <= AdvisersPerDepartment; ++a) {
            if (!AddAccount(insert, {Adviser(d, a), QStringLiteral("顾问%1").arg(Adviser(d, a)), 4, DeptID(d),
                                     none, none, none, 0, none, none, 0, none}))
                return false;
            for (int s = 1; s <= AssistantsPerAdviser; ++s) {
                if (!AddAccount(insert, {Assistant(d, a, s), QStringLiteral("助理%1").arg(Assistant(d, a, s)),
                                         4, DeptID(d), Adviser(d, a), none, none, 0, none, none, 0, none}))
                    return false;
            }
        }
    }

    // Read whole before writing: a PostgreSQL connection streams one result at a time.
    QSqlQuery records =
        Prepared(QStringLiteral("SELECT No, DeptID, Mobile1, qq FROM t_customer ORDER BY No"));
    if (!records.exec())
        return Fail(QStringLiteral("records"), records);
    QList<QSqlRecord> every;
    for (int i = 0; records.next(); ++i) {
        if (i % AccountEvery == 0)
            every.append(records.record());
    }
    records.finish();
    QList<QVariantList> linked;
    QRandomGenerator random(7);
    for (const QSqlRecord& record : every) {
        const QString account = QStringLiteral("c%1").arg(linked.size() + 1, 5, 10, QLatin1Char('0'));
        const bool vip = random.bounded(10) == 0;
        const QDateTime login = now.addSecs(-qint64(random.bounded(90 * 86400)));
        if (!AddAccount(insert, {account, account, 1, record.value(1), none,
                                 random.bounded(10) < 8 ? record.value(2) : none,
                                 random.bounded(10) < 7 ? record.value(3) : none, vip ? 1 : 0,
                                 vip ? Dialect.DateTimeValue(now.addDays(-30)) : none,
                                 vip ? Dialect.DateTimeValue(now.addDays(335)) : none,
                                 1 + random.bounded(200), Dialect.DateTimeValue(login)}))
            return false;
        linked.append({account, record.value(0)});
    }
    QSqlQuery link = Prepared(QStringLiteral("UPDATE t_customer SET OperID = ? WHERE No = ?"));
    for (const QVariantList& pair : linked) {
        link.bindValue(0, pair.at(0));
        link.bindValue(1, pair.at(1));
        if (!link.exec())
            return Fail(QStringLiteral("link"), link);
    }
    return AddLogins(Dialect, now) && db.commit();
}

TLoginContext Context(const QString& OperID, int Type, const QString& Dept)
{
    TLoginContext context;
    context.CurOperID = OperID;
    context.CurUserType = Type;
    context.CurIsAdmin = Type == 99;
    context.CurDeptID = Dept;
    return context;
}

// The list as the window opens it: every row into the grid's model.
int LoadList(const TSqlCondition& Query)
{
    QSqlQuery query = Prepared(Query.Sql + TCustomerQuery::OrderClause(), Query.Values);
    if (!query.exec()) {
        Fail(QStringLiteral("list"), query);
        return -1;
    }
    TCrmRowsModel model(QList<TCrmColumn>{});
    model.Load(query);
    return model.rowCount();
}

// The same query with every value read but kept nowhere: what the engine and the driver cost
// without the model's copy of the rows.
int ReadList(const TSqlCondition& Query)
{
    QSqlQuery query = Prepared(Query.Sql + TCustomerQuery::OrderClause(), Query.Values);
    if (!query.exec()) {
        Fail(QStringLiteral("list"), query);
        return -1;
    }
    const int columns = query.record().count();
    int rows = 0;
    for (; query.next(); ++rows) {
        for (int c = 0; c < columns; ++c)
            query.value(c);
    }
    return rows;
}

struct TCase
{
    const char* Name;
    std::function<int()> Work; // the rows it gave
};

// Builds the database behind Url and prints the table; false when something failed.
bool Run(const char* Title, const QString& Url)
{
    QString error;
    const std::optional<TDatabaseUrl> url = TDatabaseUrl::Parse(Url, &error);
    if (!url || !url->Open(Connection, &error)) {
        std::fprintf(stderr, "bench_crm: %s\n", qPrintable(error));
        return false;
    }
    QSqlDatabase db = QSqlDatabase::database(Connection);
    const std::unique_ptr<TSqlDialect> dialect = TSqlDialect::For(url->Engine());
    bool ready = false;
    const double built = Seconds([&] {
        ready = TSchema::Create(db, url->Engine(), &error) &&
                TDemoData::AddCustomers(db, url->Engine(), Owners(), CustomerCount, &error) &&
                AddAccounts(*dialect);
    });
    if (!ready) {
        std::fprintf(stderr, "bench_crm: cannot build the database: %s\n", qPrintable(error));
        return false;
    }
    // A server's autovacuum gathers statistics soon after such a load; SQLite has none unless
    // the program asks, which the service does not.
    if (url->Engine() == TDbEngine::Postgres)
        QSqlQuery(db).exec(QStringLiteral("ANALYZE"));

    const TLoginContext staff = Context(Staff(1), 3, DeptID(1));
    const TLoginContext adviser = Context(Adviser(1, 1), 4, DeptID(1));
    const TLoginContext admin = Context(QStringLiteral("admin"), 99, QString());
    TCustomerFilter prefix;
    prefix.Text = QStringLiteral("1380");
    TCustomerFilter goods;
    goods.Goods = QStringLiteral("rb");
    TCustomerFilter online; // one day's logins, a week ago
    online.DateKind = QStringLiteral("上线日期");
    online.Start = online.End = QDate::currentDate().addDays(-7);

    const auto search = [&dialect, &admin](const TCustomerFilter& Filter) {
        return *TCustomerQuery(*dialect, admin).Search(Filter);
    };
    const std::vector<TCase> cases = {
        {"staff list (kf01, 0001)", [&] { return LoadList(TCustomerQuery(*dialect, staff).Base()); }},
        {"adviser list (gw011)", [&] { return LoadList(TCustomerQuery(*dialect, adviser).Base()); }},
        {"administrator list", [&] { return LoadList(TCustomerQuery(*dialect, admin).Base()); }},
        {"  the same, rows not kept", [&] { return ReadList(TCustomerQuery(*dialect, admin).Base()); }},
        {"prefix search 1380 (admin)", [&] { return LoadList(search(prefix)); }},
        {"goods search rb (admin)", [&] { return LoadList(search(goods)); }},
        {"login-day search (admin)", [&] { return LoadList(search(online)); }},
        {"capital total (admin)",
         [&] {
             const TSqlCondition total = TCustomerQuery::Total(TCustomerQuery(*dialect, admin).Base());
             return Scalar(total.Sql, total.Values);
         }},
    };

    const double baseline = Median(Runs, [] { Scalar(QStringLiteral("SELECT COUNT(*) FROM t_customer")); });
    std::printf("%s: %d customers, %d follow-ups, %d accounts, %d logins; built in %.1f s\n", Title,
                Scalar(QStringLiteral("SELECT COUNT(*) FROM t_customer")),
                Scalar(QStringLiteral("SELECT COUNT(*) FROM t_custtrace")),
                Scalar(QStringLiteral("SELECT COUNT(*) FROM t_operator")),
                Scalar(QStringLiteral("SELECT COUNT(*) FROM t_login_log")), built);
    std::printf("%-30s %8s %11s %12s\n", "median of 5", "rows", "ms", "x COUNT(*)");
    std::printf("%-30s %8d %11.2f %12.1f\n", "SELECT COUNT(*) (baseline)", CustomerCount, baseline * 1e3,
                1.0);
    double slowest = 0;
    for (const TCase& c : cases) {
        int rows = 0;
        const double median = Median(Runs, [&] { rows = c.Work(); });
        slowest = std::max(slowest, median);
        std::printf("%-30s %8d %11.2f %12.1f\n", c.Name, rows, median * 1e3, median / baseline);
    }
    std::printf("slowest %.0f ms (goal under %.0f ms on SQLite)\n\n", slowest * 1e3, GoalSeconds * 1e3);
    return true;
}

void Close()
{
    QSqlDatabase::database(Connection, false).close();
    QSqlDatabase::removeDatabase(Connection);
}

// A database of our own on the server KV_TEST_PG_URL names, dropped again by the caller.
std::optional<QString> CreatePgDatabase(const QString& Base, const QString& Name)
{
    QString error;
    const std::optional<TDatabaseUrl> url = TDatabaseUrl::Parse(Base, &error);
    if (!url || !url->Open(Connection, &error)) {
        std::fprintf(stderr, "bench_crm: PostgreSQL not reachable: %s\n", qPrintable(error));
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(Connection));
    const bool created = query.exec(QStringLiteral("DROP DATABASE IF EXISTS ") + Name) &&
                         query.exec(QStringLiteral("CREATE DATABASE ") + Name);
    if (!created)
        Fail(QStringLiteral("create database"), query);
    query.finish();
    Close();
    if (!created)
        return std::nullopt;
    return Base.left(Base.lastIndexOf(QLatin1Char('/')) + 1) + Name;
}

void DropPgDatabase(const QString& Base, const QString& Name)
{
    const std::optional<TDatabaseUrl> url = TDatabaseUrl::Parse(Base);
    if (!url || !url->Open(Connection))
        return;
    QSqlQuery(QSqlDatabase::database(Connection)).exec(QStringLiteral("DROP DATABASE IF EXISTS ") + Name);
    Close();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bool ok = true;
    {
        QTemporaryDir dir;
        ok = Run("SQLite (temporary file)",
                 QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("crm.db")));
        Close();
    }
    const QString pg = qEnvironmentVariable("KV_TEST_PG_URL");
    if (pg.isEmpty()) {
        std::printf("PostgreSQL: skipped (KV_TEST_PG_URL is not set)\n");
        return ok ? 0 : 1;
    }
    const QString name = QStringLiteral("kv_bench_crm");
    if (const std::optional<QString> url = CreatePgDatabase(pg, name)) {
        ok = Run("PostgreSQL", *url) && ok;
        Close();
        DropPgDatabase(pg, name);
    } else {
        ok = false;
    }
    return ok ? 0 : 1;
}
