#include "TDemoData.h"

#include "TPasswordHash.h"
#include "TSqlDialect.h"

#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <QDate>
#include <QRandomGenerator>

#include <algorithm>
#include <numeric>
#include <optional>
#include <tuple>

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

// One prepared statement for all rows of the table.
bool InsertAll(QSqlQuery& query, const TRows& rows, QString* error)
{
    QStringList marks;
    for (qsizetype i = 0; i < rows.Columns.size(); ++i)
        marks.append(u"?"_s);
    if (!query.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(rows.Table, rows.Columns.join(u", "_s),
                                                                marks.join(u", "_s)))) {
        SetError(error, u"cannot add the demo rows of %1: %2"_s.arg(rows.Table, query.lastError().text()));
        return false;
    }
    for (const QVariantList& values : rows.Values) {
        for (qsizetype i = 0; i < values.size(); ++i)
            query.bindValue(static_cast<int>(i), values.at(i));
        if (!query.exec()) {
            SetError(error,
                     u"cannot add the demo rows of %1: %2"_s.arg(rows.Table, query.lastError().text()));
            return false;
        }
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

// Four weeks of the customers' logins, as many as their accounts count and ending at their last
// login; kh03 and kh05 never logged in. kh01's minutes add up to three hours online.
TRows LoginLog(const TDemoTime& t)
{
    // OperID, day, hour, minutes online
    const QList<std::tuple<QString, int, int, int>> logins = {
        {u"kh01"_s, -27, 20, 15}, {u"kh01"_s, -22, 9, 20}, {u"kh01"_s, -16, 20, 10}, {u"kh01"_s, -11, 13, 25},
        {u"kh01"_s, -6, 9, 20},   {u"kh01"_s, -4, 21, 10}, {u"kh01"_s, -2, 20, 30},  {u"kh01"_s, -1, 9, 50},
        {u"kh02"_s, -17, 21, 25}, {u"kh02"_s, -3, 20, 50}, {u"kh04"_s, -2, 19, 45},  {u"gw01"_s, -1, 8, 540},
        {u"zj01"_s, -1, 9, 180}};
    TRows rows{u"t_login_log"_s, {u"OperID"_s, u"UpLoginDate"_s, u"DownLoginDate"_s, u"OnLineTimes"_s}, {}};
    for (const auto& [account, day, hour, minutes] : logins) {
        const QDateTime up = At(t, day, hour);
        rows.Values.append({account, t.Dialect->DateTimeValue(up),
                            t.Dialect->DateTimeValue(up.addSecs(minutes * 60)), minutes});
    }
    return rows;
}

bool InsertCustomers(QSqlQuery& query, const TDemoTime& t, QString* error)
{
    TRows first = Customers(t);
    TRows rest = first;
    first.Values = first.Values.mid(0, 1);
    rest.Values.removeFirst();
    if (!InsertAll(query, first, error))
        return false;
    if (!query.exec(t.Dialect->LastInsertIdQuery(first.Table)) || !query.next()) {
        SetError(error, u"cannot read the new customer number: %1"_s.arg(query.lastError().text()));
        return false;
    }
    return InsertAll(query, Followups(t, query.value(0).toInt()), error) && InsertAll(query, rest, error);
}

// --- the customer book ------------------------------------------------------------------------

// Rows of one table written many to a statement: on a server engine the round trip per row is
// what costs. SQL Server takes at most 2,100 parameters a statement.
class TBatchInsert
{
public:
    TBatchInsert(const QSqlDatabase& db, const QString& table, const QStringList& columns)
        : FFull(db), FRest(db), FTable(table), FColumns(columns),
          FBatchRows(static_cast<int>(qMax<qsizetype>(1, 2000 / columns.size())))
    {}

    bool Add(const QVariantList& values, QString* error)
    {
        FPending.append(values);
        if (FPending.size() < FBatchRows * FColumns.size())
            return true;
        if (!FFullPrepared && !Prepare(FFull, FBatchRows, error))
            return false;
        FFullPrepared = true;
        return Write(FFull, error);
    }

    bool Flush(QString* error)
    {
        if (FPending.isEmpty())
            return true;
        return Prepare(FRest, static_cast<int>(FPending.size() / FColumns.size()), error) &&
               Write(FRest, error);
    }

private:
    bool Prepare(QSqlQuery& query, int rows, QString* error)
    {
        QStringList marks;
        for (qsizetype i = 0; i < FColumns.size(); ++i)
            marks.append(u"?"_s);
        const QString row = u"("_s + marks.join(u", "_s) + u")"_s;
        QStringList values;
        for (int i = 0; i < rows; ++i)
            values.append(row);
        if (query.prepare(
                u"INSERT INTO %1 (%2) VALUES %3"_s.arg(FTable, FColumns.join(u", "_s), values.join(u", "_s))))
            return true;
        SetError(error, u"cannot add the demo rows of %1: %2"_s.arg(FTable, query.lastError().text()));
        return false;
    }

    bool Write(QSqlQuery& query, QString* error)
    {
        for (qsizetype i = 0; i < FPending.size(); ++i)
            query.bindValue(static_cast<int>(i), FPending.at(i));
        FPending.clear();
        if (query.exec())
            return true;
        SetError(error, u"cannot add the demo rows of %1: %2"_s.arg(FTable, query.lastError().text()));
        return false;
    }

    QSqlQuery FFull; // prepared once for every full batch
    QSqlQuery FRest;
    QString FTable;
    QStringList FColumns;
    int FBatchRows;
    bool FFullPrepared = false;
    QVariantList FPending;
};

const QString Surnames =
    u"王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈"_s;
const QString GivenNames =
    u"伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚英华玉萍红鹏辉建国文斌宇浩凯晨欣婷雪琳峰海波志东亮健俊帆宁颖"_s;
// City, telephone area code, province.
const QList<std::tuple<QString, QString, QString>> Cities = {
    {u"上海"_s, u"021"_s, u"上海"_s},  {u"北京"_s, u"010"_s, u"北京"_s},  {u"广州"_s, u"020"_s, u"广东"_s},
    {u"深圳"_s, u"0755"_s, u"广东"_s}, {u"杭州"_s, u"0571"_s, u"浙江"_s}, {u"宁波"_s, u"0574"_s, u"浙江"_s},
    {u"南京"_s, u"025"_s, u"江苏"_s},  {u"苏州"_s, u"0512"_s, u"江苏"_s}, {u"天津"_s, u"022"_s, u"天津"_s},
    {u"重庆"_s, u"023"_s, u"重庆"_s},  {u"成都"_s, u"028"_s, u"四川"_s},  {u"武汉"_s, u"027"_s, u"湖北"_s},
    {u"西安"_s, u"029"_s, u"陕西"_s},  {u"长沙"_s, u"0731"_s, u"湖南"_s}, {u"郑州"_s, u"0371"_s, u"河南"_s},
    {u"济南"_s, u"0531"_s, u"山东"_s}, {u"青岛"_s, u"0532"_s, u"山东"_s}, {u"厦门"_s, u"0592"_s, u"福建"_s},
    {u"合肥"_s, u"0551"_s, u"安徽"_s}, {u"沈阳"_s, u"024"_s, u"辽宁"_s},  {u"大连"_s, u"0411"_s, u"辽宁"_s}};
const QStringList Roads = {u"中山路"_s, u"人民路"_s,   u"解放路"_s,   u"建设路"_s, u"和平路"_s,
                           u"长江路"_s, u"滨江大道"_s, u"世纪大道"_s, u"新华路"_s, u"文化路"_s};
const QStringList Firms = {u"远通"_s, u"恒信"_s, u"宏达"_s, u"华鑫"_s, u"金源"_s, u"盛丰"_s,
                           u"鼎泰"_s, u"瑞丰"_s, u"永安"_s, u"汇金"_s, u"嘉禾"_s, u"正泰"_s};
const QStringList FirmKinds = {u"贸易有限公司"_s,     u"实业有限公司"_s, u"投资管理有限公司"_s,
                               u"钢铁贸易有限公司"_s, u"粮油有限公司"_s, u"化工有限公司"_s};
const QStringList MobilePrefixes = {u"130"_s, u"131"_s, u"132"_s, u"135"_s, u"136"_s, u"137"_s, u"138"_s,
                                    u"150"_s, u"151"_s, u"152"_s, u"158"_s, u"159"_s, u"177"_s, u"180"_s,
                                    u"182"_s, u"186"_s, u"187"_s, u"188"_s, u"189"_s, u"199"_s};
const QStringList PersonalNotes = {u"工作日晚上方便联系"_s,  u"只接受微信沟通"_s, u"对VIP课堂感兴趣"_s,
                                   u"老客户介绍"_s,          u"展会上认识"_s,     u"上午不方便接电话"_s,
                                   u"需要每天发送策略晨报"_s};
const QStringList CompanyNotes = {u"年贸易量较大，有套保需求"_s, u"财务负责人决策"_s,
                                  u"需要定制套期保值方案"_s};
const QStringList TradeNotes = {u"偏好短线日内交易"_s,     u"主做黑色系，趋势跟踪"_s,
                                u"关注贵金属和原油"_s,     u"股票转期货，经验不足"_s,
                                u"有套期保值需求"_s,       u"做过外汇，刚接触期货"_s,
                                u"资金稳健，偏好低风险"_s, u"喜欢重仓，需提示风险"_s,
                                u"关注农产品季节性行情"_s, u"股指期货为主"_s};
const QStringList TraceTexts = {u"电话回访，客户近期观望"_s,
                                u"推荐黑色系实战课堂，客户有兴趣"_s,
                                u"发送策略晨报，客户已查看"_s,
                                u"邀请参加周末线下交流会"_s,
                                u"客户咨询开户流程，已发送资料"_s,
                                u"客户止损执行不到位，已沟通风控"_s,
                                u"微信沟通，客户暂不考虑追加资金"_s,
                                u"客户询问VIP服务内容，已详细介绍"_s,
                                u"电话未接通，稍后再联系"_s,
                                u"客户已完成开户，提醒做风险测评"_s,
                                u"客户对原油行情感兴趣，推荐专家课堂"_s,
                                u"回访交易情况，本月盈利"_s,
                                u"客户亏损较多，建议降低仓位"_s,
                                u"节前提醒控制仓位"_s,
                                u"介绍理财产品，客户考虑中"_s,
                                u"QQ添加好友成功，已发送课堂链接"_s,
                                u"号码为空号，需核实手机号码"_s};

// A fixed seed: every run makes the same customers.
class TCustomerMaker
{
public:
    // In the order of Row().
    static QStringList Columns()
    {
        return {u"BOperID"_s,      u"DeptID"_s,       u"Property"_s,    u"CustName"_s, u"Sex"_s,
                u"Trait"_s,        u"Mobile1"_s,      u"Mobile2"_s,     u"Phone1"_s,   u"qq"_s,
                u"Birthday"_s,     u"Age"_s,          u"Place"_s,       u"Addr"_s,     u"PNotes"_s,
                u"Corp"_s,         u"CorpCustName"_s, u"CorpConName"_s, u"CorpAddr"_s, u"CorpPhone1"_s,
                u"CorpMobile1"_s,  u"CNotes"_s,       u"TradeGoods"_s,  u"Moneys"_s,   u"TradeNotes"_s,
                u"TradeMethod"_s,  u"RegDate"_s,      u"OpenDate"_s,    u"IfTrade"_s,  u"IfKestrovan"_s,
                u"IfCapiManage"_s, u"IfStock"_s,      u"MarketType"_s,  u"Mo"_s};
    }

    TCustomerMaker(const TDemoTime& time, const QList<TDemoOwner>& owners, const QStringList& goods)
        : FTime(time), FOwners(owners), FGoods(goods)
    {
        for (const TDemoOwner& owner : owners)
            FShares.append(qMax(owner.Share, 0));
    }

    QVariantList Row()
    {
        const TDemoOwner& owner = FOwners.at(Weighted(FShares));
        const bool company = Chance(12);
        const auto& [city, areaCode, province] = Cities.at(Bounded(Cities.size()));
        const QVariant contact = Person();

        QVariantList person{Chance(50) ? contact : NullText,
                            NullText,
                            NullText,
                            NullText,
                            NullText,
                            NullText,
                            NullText,
                            NullText,
                            NullText};
        QVariantList corp{NullText, NullText, NullText, NullText, NullText, NullText, NullText};
        if (company) {
            corp = {Firm(city),
                    Person(),
                    contact,
                    Address(city),
                    Phone(areaCode),
                    Mobile(),
                    Chance(40) ? Pick(CompanyNotes) : NullText};
            person[1] = Chance(50) ? corp.at(5) : NullText;
        } else {
            const int age = 22 + Bounded(47);
            const QDate born = FTime.Now.date().addYears(-age).addDays(-Bounded(365));
            const bool withBirthday = Chance(60);
            person = {contact,
                      Chance(92) ? Mobile() : NullText,
                      Chance(8) ? Mobile() : NullText,
                      Chance(25) ? Phone(areaCode) : NullText,
                      Chance(65) ? Qq() : NullText,
                      withBirthday ? Date(QDateTime(born, QTime(0, 0))) : NullText,
                      withBirthday ? QVariant(age) : NullText,
                      Chance(50) ? QVariant(province) : NullText,
                      Chance(40) ? Address(city) : NullText};
        }

        const QDate day = FTime.Now.date().addDays(-Bounded(730));
        const QDateTime registered =
            std::min(QDateTime(day, QTime{9 + Bounded(12), Bounded(60), Bounded(60)}), FTime.Now);
        const bool opened = Chance(40);
        const QDateTime openedAt = std::min(registered.addDays(1 + Bounded(60)), FTime.Now);
        const int grade = Weighted({40, 30, 20, 10});
        return {owner.OperID.isEmpty() ? NullText : owner.OperID,
                owner.DeptID,
                company ? 1 : 0,
                person.at(0),
                Chance(60) ? 1 : 0,
                Bounded(5),
                person.at(1),
                person.at(2),
                person.at(3),
                person.at(4),
                person.at(5),
                person.at(6),
                person.at(7),
                person.at(8),
                Chance(30) ? Pick(PersonalNotes) : NullText,
                corp.at(0),
                corp.at(1),
                corp.at(2),
                corp.at(3),
                corp.at(4),
                corp.at(5),
                corp.at(6),
                Chance(85) ? Goods() : NullText,
                Capital(grade),
                Chance(45) ? Pick(TradeNotes) : NullText,
                Chance(90) ? QVariant(Bounded(4)) : QVariant(QMetaType::fromType<int>()),
                Date(registered),
                opened ? Date(openedAt) : NullText,
                opened ? 1 : 0,
                Chance(12) ? 1 : 0,
                Chance(18) ? 1 : 0,
                Chance(22) ? 1 : 0,
                grade,
                Weighted({60, 30, 10})};
    }

    // t_custtrace rows of one customer: CustNo, tracedate, tracecont; oldest first.
    QList<QVariantList> Followups(int customerNo, const QDate& registered)
    {
        const int count = Weighted({10, 10, 15, 20, 25, 20});
        const qint64 span = qMax<qint64>(registered.daysTo(FTime.Now.date()), 0) + 1;
        QList<QDateTime> dates;
        for (int i = 0; i < count; ++i) {
            const QDate day = registered.addDays(Bounded(span));
            dates.append(std::min(QDateTime(day, QTime{9 + Bounded(11), Bounded(60)}), FTime.Now));
        }
        std::sort(dates.begin(), dates.end());
        QList<QVariantList> rows;
        for (const QDateTime& at : dates)
            rows.append({customerNo, Date(at), Pick(TraceTexts)});
        return rows;
    }

private:
    int Bounded(qint64 highest) { return static_cast<int>(FRandom.bounded(static_cast<quint64>(highest))); }
    bool Chance(int percent) { return Bounded(100) < percent; }
    const QString& Pick(const QStringList& list) { return list.at(Bounded(list.size())); }

    int Weighted(const QList<int>& weights)
    {
        int rest = Bounded(std::accumulate(weights.cbegin(), weights.cend(), 0));
        for (qsizetype i = 0; i < weights.size(); ++i) {
            if (rest < weights.at(i))
                return static_cast<int>(i);
            rest -= weights.at(i);
        }
        return 0;
    }

    QString Digits(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i)
            text.append(QChar(u'0' + Bounded(10)));
        return text;
    }

    QVariant Date(const QDateTime& at) const { return FTime.Dialect->DateTimeValue(at); }
    // The operands of + are not sequenced: each draw gets its own statement so the seed gives
    // the same texts whatever the compiler.
    QString Person()
    {
        QString name = Surnames.at(Bounded(Surnames.size()));
        name += GivenNames.at(Bounded(GivenNames.size()));
        if (Chance(70))
            name += GivenNames.at(Bounded(GivenNames.size()));
        return name;
    }
    QString Mobile()
    {
        const QString prefix = Pick(MobilePrefixes);
        return prefix + Digits(8);
    }
    QString Phone(const QString& areaCode)
    {
        const QChar first(u'2' + Bounded(7));
        return areaCode + u'-' + first + Digits(7);
    }
    QString Qq()
    {
        const QChar first(u'1' + Bounded(9));
        return first + Digits(4 + Bounded(6));
    }
    QString Address(const QString& city)
    {
        const QString road = Pick(Roads);
        return city + u"市"_s + road + QString::number(1 + Bounded(899)) + u"号"_s;
    }
    QString Firm(const QString& city)
    {
        const QString name = Pick(Firms);
        return city + name + Pick(FirmKinds);
    }

    // One to four codes, each once.
    QString Goods()
    {
        QStringList codes;
        for (int i = 1 + Bounded(4); i > 0; --i) {
            const QString& code = Pick(FGoods);
            if (!codes.contains(code))
                codes.append(code);
        }
        return codes.join(u',');
    }

    // 万元, larger for the better grades.
    int Capital(int grade)
    {
        static const int Low[] = {3, 20, 100, 50};
        static const int High[] = {30, 150, 2000, 800};
        return Low[grade] + Bounded(High[grade] - Low[grade] + 1);
    }

    const TDemoTime& FTime;
    const QList<TDemoOwner>& FOwners;
    QList<int> FShares;
    const QStringList& FGoods;
    QRandomGenerator FRandom{20120315};
};

std::optional<QStringList> GoodsCodes(QSqlQuery& query, QString* error)
{
    if (!query.exec(u"SELECT typeen FROM t_goods ORDER BY typeen"_s)) {
        SetError(error, u"cannot read the goods: %1"_s.arg(query.lastError().text()));
        return std::nullopt;
    }
    QStringList codes;
    while (query.next())
        codes.append(query.value(0).toString());
    query.finish();
    return codes;
}

// Follow-ups refer to the numbers the engine gave, read back with the registration days.
bool WriteCustomers(const TDemoTime& t, const QList<TDemoOwner>& owners, int count, QSqlQuery& query,
                    TBatchInsert& customers, TBatchInsert& followups, QString* error)
{
    const std::optional<QStringList> goods = GoodsCodes(query, error);
    if (!goods)
        return false;
    if (!query.exec(u"SELECT MAX(No) FROM t_customer"_s) || !query.next()) {
        SetError(error, u"cannot read the customer numbers: %1"_s.arg(query.lastError().text()));
        return false;
    }
    const int lastBefore = query.value(0).toInt();
    query.finish();

    TCustomerMaker maker(t, owners, *goods);
    for (int i = 0; i < count; ++i) {
        if (!customers.Add(maker.Row(), error))
            return false;
    }
    if (!customers.Flush(error))
        return false;

    if (!query.prepare(u"SELECT No, RegDate FROM t_customer WHERE No > ? ORDER BY No"_s)) {
        SetError(error, u"cannot read the new customers: %1"_s.arg(query.lastError().text()));
        return false;
    }
    query.bindValue(0, lastBefore);
    if (!query.exec()) {
        SetError(error, u"cannot read the new customers: %1"_s.arg(query.lastError().text()));
        return false;
    }
    while (query.next()) {
        // SQLite hands back the stored text, the other engines a date-time.
        const QVariant stored = query.value(1);
        const QDate registered = stored.typeId() == QMetaType::QString
                                     ? QDate::fromString(stored.toString().left(10), Qt::ISODate)
                                     : stored.toDate();
        for (const QVariantList& row : maker.Followups(query.value(0).toInt(), registered)) {
            if (!followups.Add(row, error))
                return false;
        }
    }
    query.finish();
    return followups.Flush(error);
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

bool TDemoData::SeedCustomers(QSqlDatabase& db, TDbEngine engine, QString* error)
{
    return AddCustomers(db, engine,
                        {{u"kf01"_s, u"0001"_s, 30},
                         {u"gw01"_s, u"0001"_s, 40},
                         {u"zj02"_s, u"0002"_s, 27},
                         {QString(), u"0002"_s, 3}},
                        300, error);
}

bool TDemoData::AddCustomers(QSqlDatabase& db, TDbEngine engine, const QList<TDemoOwner>& owners, int count,
                             QString* error)
{
    if (owners.isEmpty() || count < 1) {
        SetError(error, u"customers need at least one owner and a positive count"_s);
        return false;
    }
    const std::unique_ptr<TSqlDialect> dialect = TSqlDialect::For(engine);
    const TDemoTime t{dialect.get(), QDateTime::currentDateTime()};
    if (!db.transaction()) {
        SetError(error, u"cannot start a transaction: %1"_s.arg(db.lastError().text()));
        return false;
    }
    // Alive until after a rollback, as in Seed.
    QSqlQuery query(db);
    TBatchInsert customers(db, u"t_customer"_s, TCustomerMaker::Columns());
    TBatchInsert followups(db, u"t_custtrace"_s, {u"CustNo"_s, u"tracedate"_s, u"tracecont"_s});
    if (!WriteCustomers(t, owners, count, query, customers, followups, error)) {
        query.finish();
        db.rollback();
        return false;
    }
    query.finish();
    if (!db.commit()) {
        SetError(error, u"cannot commit the customers: %1"_s.arg(db.lastError().text()));
        db.rollback();
        return false;
    }
    return true;
}
