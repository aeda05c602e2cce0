#include "TDemoData.h"

#include "TPasswordHash.h"
#include "TSqlDialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QVariant NullText = QVariant(QMetaType::fromType<QString>());
const QString StaffModules = u"0,1,9,91,92,21,23,26,27"_s;
const QString CustomerModules = u"0"_s;

void SetError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Rows of one table, values in the order of Columns.
struct TRows
{
    QString Table;
    QStringList Columns;
    QList<QVariantList> Values;
};

bool Insert(QSqlQuery& query, const QString& table, const QStringList& columns, const QVariantList& values,
            QString* error)
{
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks.append(u"?"_s);
    const bool ok = query.prepare(
        u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, columns.join(u", "_s), marks.join(u", "_s)));
    for (qsizetype i = 0; ok && i < values.size(); ++i)
        query.bindValue(static_cast<int>(i), values.at(i));
    if (!ok || !query.exec()) {
        SetError(error, u"cannot add the demo rows of %1: %2"_s.arg(table, query.lastError().text()));
        return false;
    }
    return true;
}

bool InsertAll(QSqlQuery& query, const TRows& rows, QString* error)
{
    for (const QVariantList& values : rows.Values) {
        if (!Insert(query, rows.Table, rows.Columns, values, error))
            return false;
    }
    return true;
}

std::optional<int> AccountCount(QSqlDatabase& db, QString* error)
{
    QSqlQuery query(db);
    if (!query.exec(u"SELECT COUNT(*) FROM t_operator"_s) || !query.next()) {
        SetError(error,
                 u"cannot read the accounts (is the schema created?): %1"_s.arg(query.lastError().text()));
        return std::nullopt;
    }
    return query.value(0).toInt();
}

// The moment the demo is made: its times lie around it so VIP periods, rooms and the login
// history look current.
struct TDemoTime
{
    const TSqlDialect* Dialect;
    QDateTime Now;
};

QDateTime At(const TDemoTime& time, int days, int hour)
{
    return QDateTime(time.Now.date().addDays(days), QTime(hour, 0));
}

QVariant Date(const TDemoTime& time, int days, int hour)
{
    return time.Dialect->DateTimeValue(At(time, days, hour));
}

// CreateTime is a text column on every engine.
QString Text(const TDemoTime& time, int days, int hour)
{
    return At(time, days, hour).toString(u"yyyy-MM-dd HH:mm:ss"_s);
}

TRows Departments()
{
    const QString grantable = StaffModules + u",80,81"_s;
    return {u"T_Dept"_s,
            {u"DeptID"_s, u"DeptName"_s, u"DeptEnumModule"_s, u"ChatRoomNums"_s, u"ChatManNums"_s, u"Notes"_s,
             u"SmsNum"_s},
            {{u"0001"_s, u"青禾远帆营业一部"_s, grantable, 5, 500, u"演示部门"_s, 1000},
             {u"0002"_s, u"青禾远帆营业二部"_s, grantable, 3, 300, u"演示部门"_s, 500}}};
}

TRows Organisations()
{
    return {u"T_Belong"_s,
            {u"BID"_s, u"BName"_s, u"BIDAdd"_s, u"IfOpen"_s},
            {{u"0301"_s, u"青禾远帆投资咨询有限公司"_s, u"策略晨报,VIP课堂"_s, 1},
             {u"0302"_s, u"远帆财富管理中心"_s, u"策略晨报"_s, 1}}};
}

// Every account gets its own salt.
TRows Accounts(const TDemoTime& t, const QString& password)
{
    const QVariant vipFrom = Date(t, -30, 0);
    const QVariant vipTo = Date(t, 335, 0);
    const QVariant none = NullText;
    // OperID, OperName, OperSex, Type, DeptID, Mobile1, IBTeach, VipSDate, VipEDate, SmsNum,
    // UpOperID, BID, logintimes, LoginDate
    const QList<QVariantList> accounts = {
        {u"admin"_s, u"系统管理员"_s, 1, 99, none, none, 0, none, none, 0, none, u"0301"_s, 3,
         Date(t, -1, 8)},
        {u"kf01"_s, u"客服林晓"_s, 0, 3, u"0001"_s, u"13900000001"_s, 0, none, none, 50, none, u"0301"_s, 12,
         Date(t, -1, 9)},
        {u"gw01"_s, u"顾问王芳"_s, 0, 4, u"0001"_s, u"13900000002"_s, 0, none, none, 50, none, u"0301"_s, 20,
         Date(t, -1, 8)},
        {u"zj01"_s, u"陈立峰老师"_s, 1, 2, u"0001"_s, u"13900000003"_s, 0, none, none, 50, none, u"0301"_s,
         31, Date(t, -1, 9)},
        {u"kh01"_s, u"张伟"_s, 1, 1, u"0001"_s, u"13900000011"_s, 1, vipFrom, vipTo, 0, u"gw01"_s, u"0301"_s,
         8, Date(t, -1, 9)},
        {u"kh02"_s, u"李娜"_s, 0, 1, u"0001"_s, u"13900000012"_s, 0, none, none, 0, u"gw01"_s, u"0301"_s, 2,
         Date(t, -3, 20)},
        {u"kh03"_s, u"刘洋"_s, 1, 1, u"0001"_s, none, 0, none, none, 0, u"gw01"_s, u"0301"_s, 0, none},
        {u"zj02"_s, u"赵明远老师"_s, 1, 2, u"0002"_s, u"13900000004"_s, 0, none, none, 0, none, u"0302"_s, 5,
         Date(t, -2, 19)},
        {u"kh04"_s, u"周静"_s, 0, 1, u"0002"_s, u"13900000014"_s, 0, none, none, 0, none, u"0302"_s, 1,
         Date(t, -2, 19)},
        {u"kh05"_s, u"吴强"_s, 1, 1, u"0002"_s, none, 0, none, none, 0, none, u"0302"_s, 0, none},
    };
    TRows rows{u"t_operator"_s,
               {u"OperID"_s, u"OperName"_s, u"Password"_s, u"OperSex"_s, u"Type"_s, u"EnumModule"_s,
                u"DeptID"_s, u"Mobile1"_s, u"UseFlag"_s, u"IBTeach"_s, u"VipSDate"_s, u"VipEDate"_s,
                u"SmsNum"_s, u"UpOperID"_s, u"BID"_s, u"logintimes"_s, u"LoginDate"_s, u"RegDate"_s},
               {}};
    for (const QVariantList& a : accounts) {
        const bool customer = a.at(3).toInt() == 1;
        rows.Values.append({a.at(0), a.at(1), TPasswordHash::Hash(password), a.at(2), a.at(3),
                            customer ? CustomerModules : StaffModules, a.at(4), a.at(5), 1, a.at(6), a.at(7),
                            a.at(8), a.at(9), a.at(10), a.at(11), a.at(12), a.at(13), Date(t, -90, 10)});
    }
    return rows;
}

// The customer records; kh01's comes first so its follow-ups can refer to it.
TRows Customers(const TDemoTime& t)
{
    return {u"t_customer"_s,
            {u"OperID"_s,  u"BOperID"_s,     u"DeptID"_s,       u"Property"_s, u"CustName"_s,
             u"Corp"_s,    u"Sex"_s,         u"Trait"_s,        u"Mobile1"_s,  u"TradeGoods"_s,
             u"Moneys"_s,  u"TradeNotes"_s,  u"TradeMethod"_s,  u"RegDate"_s,  u"OpenDate"_s,
             u"IfTrade"_s, u"IfKestrovan"_s, u"IfCapiManage"_s, u"IfStock"_s,  u"MarketType"_s,
             u"Mo"_s},
            {{u"kh01"_s,
              u"gw01"_s,
              u"0001"_s,
              0,
              u"张伟"_s,
              NullText,
              1,
              2,
              u"13900000011"_s,
              u"rb,hc,i"_s,
              50,
              u"做螺纹钢多年，偏好趋势行情"_s,
              2,
              Date(t, -90, 10),
              Date(t, -60, 10),
              1,
              1,
              0,
              0,
              2,
              0},
             {u"kh02"_s,
              u"gw01"_s,
              u"0001"_s,
              0,
              u"李娜"_s,
              NullText,
              0,
              0,
              u"13900000012"_s,
              u"au,ag"_s,
              20,
              u"关注贵金属"_s,
              1,
              Date(t, -60, 14),
              NullText,
              0,
              0,
              1,
              0,
              1,
              1},
             {u"kh03"_s,
              u"gw01"_s,
              u"0001"_s,
              1,
              NullText,
              u"远帆贸易有限公司"_s,
              1,
              4,
              NullText,
              u"m,y,p"_s,
              300,
              u"油脂油料套期保值"_s,
              3,
              Date(t, -30, 11),
              Date(t, -20, 11),
              1,
              0,
              0,
              1,
              3,
              2},
             {u"kh04"_s, NullText, u"0002"_s, 0, u"周静"_s,        NullText, 0, 1, u"13900000014"_s,
              u"sc"_s,   10,       NullText,  0, Date(t, -10, 15), NullText, 0, 0, 0,
              0,         0,        1},
             {u"kh05"_s, u"kf01"_s,
              u"0002"_s, 0,
              u"吴强"_s, NullText,
              1,         3,
              NullText,  u"IF,T"_s,
              100,       u"股指期货为主"_s,
              0,         Date(t, -5, 16),
              NullText,  0,
              1,         0,
              1,         1,
              0}}};
}

TRows Followups(const TDemoTime& t, int customerNo)
{
    return {u"t_custtrace"_s,
            {u"CustNo"_s, u"tracedate"_s, u"tracecont"_s},
            {{customerNo, Date(t, -60, 10), u"电话回访，已完成开户"_s},
             {customerNo, Date(t, -7, 15), u"推荐黑色系实战课堂，客户有兴趣"_s}}};
}

TRows Experts(const TDemoTime& t)
{
    return {u"t_expert"_s,
            {u"OperID"_s, u"DeptID"_s, u"ExpName"_s, u"Intro"_s, u"Sex"_s, u"Mobile1"_s, u"TradeMethod"_s,
             u"TradeGoods"_s, u"RegDate"_s, u"ExpCard"_s},
            {{u"zj01"_s, u"0001"_s, u"陈立峰"_s, u"十年期货实战经验，擅长黑色系趋势交易。"_s, 1,
              u"13900000003"_s, 2, u"rb,hc,i,j"_s, Date(t, -200, 10), u"F0000001"_s},
             {u"zj02"_s, u"0002"_s, u"赵明远"_s, u"专注贵金属与原油的宏观分析。"_s, 1, u"13900000004"_s, 3,
              u"au,ag,sc"_s, Date(t, -150, 10), u"F0000002"_s}}};
}

TRows Relations()
{
    return {u"t_userrel"_s,
            {u"ExpertID"_s, u"CustID"_s, u"GetSms"_s},
            {{u"zj01"_s, u"kh01"_s, 1},
             {u"zj01"_s, u"kh02"_s, 0},
             {u"zj01"_s, u"gw01"_s, 0},
             {u"zj02"_s, u"kh04"_s, 0}}};
}

TRows Rooms(const TDemoTime& t)
{
    // A room password is a join code the protocol hands back to the room's editors, so it is
    // kept as entered; account passwords never are.
    return {u"T_ChatRoom"_s,
            {u"RoomName"_s, u"SDate"_s, u"EDate"_s, u"UserID"_s, u"CreateTime"_s, u"Belong"_s, u"RoomPwd"_s,
             u"RoomMark"_s, u"AssistantList"_s, u"PVisits"_s, u"CType"_s, u"DeptID"_s, u"BackList"_s,
             u"Notice"_s},
            {{u"黑色系实战课堂"_s, Date(t, 0, 9), Date(t, 0, 11), u"zj01"_s, Text(t, -100, 10), u"0000"_s,
              u""_s, u"今日主题：螺纹钢节后走势"_s, u"|kf01|"_s, 128, 1, u"0001"_s, u""_s,
              u"欢迎来到黑色系实战课堂，投资有风险，入市需谨慎。"_s},
             {u"VIP贵金属策略室"_s, Date(t, 0, 20), Date(t, 0, 22), u"zj01"_s, Text(t, -50, 10), u"0301"_s,
              u"8888"_s, u"VIP会员专享策略"_s, u""_s, 36, 2, u"0001"_s, u""_s, u"本室仅对VIP会员开放。"_s},
             {u"原油宏观研讨"_s, Date(t, 0, 14), Date(t, 0, 16), u"zj02"_s, Text(t, -30, 10), u"0000"_s,
              u""_s, u"原油供需与地缘政治"_s, u""_s, 57, 1, u"0002"_s, u""_s, u"欢迎交流，理性投资。"_s}}};
}

TRows SmsRecharges(const TDemoTime& t)
{
    return {u"T_SmsManage_Dept"_s,
            {u"IDate"_s, u"IDeptID"_s, u"INums"_s, u"IRemark"_s},
            {{Date(t, -30, 9), u"0001"_s, 1000, u"首次充值"_s},
             {Date(t, -30, 9), u"0002"_s, 500, u"首次充值"_s}}};
}

TRows SmsAllocations(const TDemoTime& t)
{
    TRows rows{u"T_SmsManage_Operator"_s, {u"IDate"_s, u"IOperID"_s, u"INums"_s, u"IRemark"_s}, {}};
    for (const QString& account : {u"kf01"_s, u"gw01"_s, u"zj01"_s})
        rows.Values.append({Date(t, -29, 9), account, 50, u"部门分配"_s});
    return rows;
}

TRows LoginLog(const TDemoTime& t)
{
    return {u"t_login_log"_s,
            {u"OperID"_s, u"UpLoginDate"_s, u"DownLoginDate"_s, u"OnLineTimes"_s},
            {{u"kh01"_s, Date(t, -2, 20), Date(t, -2, 21), 60},
             {u"kh01"_s, Date(t, -1, 9), Date(t, -1, 11), 120},
             {u"gw01"_s, Date(t, -1, 8), Date(t, -1, 17), 540},
             {u"zj01"_s, Date(t, -1, 9), Date(t, -1, 12), 180},
             {u"kh04"_s, Date(t, -2, 19), Date(t, -2, 20), 45}}};
}

bool InsertCustomers(QSqlQuery& query, const TDemoTime& t, QString* error)
{
    const TRows customers = Customers(t);
    for (qsizetype i = 0; i < customers.Values.size(); ++i) {
        if (!Insert(query, customers.Table, customers.Columns, customers.Values.at(i), error))
            return false;
        if (i != 0)
            continue;
        if (!query.exec(t.Dialect->LastInsertIdQuery(customers.Table)) || !query.next()) {
            SetError(error, u"cannot read the new customer number: %1"_s.arg(query.lastError().text()));
            return false;
        }
        if (!InsertAll(query, Followups(t, query.value(0).toInt()), error))
            return false;
    }
    return true;
}

} // namespace

bool TDemoData::Seed(QSqlDatabase& db, TDbEngine engine, const QString& password, QString* error)
{
    if (password.isEmpty()) {
        SetError(error, u"the demo accounts need a password"_s);
        return false;
    }
    const std::optional<int> accounts = AccountCount(db, error);
    if (!accounts)
        return false;
    if (*accounts > 0) {
        SetError(error, u"the database already has %1 accounts; demo data goes only into an empty one"_s.arg(
                            *accounts));
        return false;
    }

    const std::unique_ptr<TSqlDialect> dialect = TSqlDialect::For(engine);
    const TDemoTime t{dialect.get(), QDateTime::currentDateTime()};
    // Hashing is the slow part; it is done before the transaction so the write lock is held briefly.
    const QList<TRows> before = {Departments(), Organisations(), Accounts(t, password)};
    const QList<TRows> after = {Experts(t),      Relations(),       Rooms(t),
                                SmsRecharges(t), SmsAllocations(t), LoginLog(t)};

    if (!db.transaction()) {
        SetError(error, u"cannot start a transaction: %1"_s.arg(db.lastError().text()));
        return false;
    }
    // One query for every insert, alive until after a rollback: PostgreSQL refuses to free a
    // prepared statement inside a failed transaction.
    QSqlQuery query(db);
    const auto insertAll = [&query, error](const QList<TRows>& tables) {
        return std::all_of(tables.cbegin(), tables.cend(),
                           [&query, error](const TRows& rows) { return InsertAll(query, rows, error); });
    };
    const bool written = insertAll(before) && InsertCustomers(query, t, error) && insertAll(after);
    query.finish();
    if (!written) {
        db.rollback();
        return false;
    }
    if (!db.commit()) {
        SetError(error, u"cannot commit the demo data: %1"_s.arg(db.lastError().text()));
        db.rollback();
        return false;
    }
    return true;
}
