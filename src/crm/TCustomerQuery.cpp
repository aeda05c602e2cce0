/*
 * Builds the customer list's SQL as text plus a list of bound values. Base wraps the fixed select
 * in "WHERE 1 = 1" and adds the login's visibility condition. Search starts from Base and appends
 * one AND condition for each filter field that has a value. Each condition's placeholders and
 * values are appended together, so the values stay in placeholder order. Total wraps a finished
 * query in a sum over its rows.
 */
#include "TCustomerQuery.h"

#include "TLoginContext.h"
#include "TSqlDialect.h"
#include "TVisibilityRule.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The owner's department is returned as bdeptid: the record's own DeptID (通行证号) already
// takes the name deptid on engines that ignore the case of column names, and a derived table
// (the total) may not hold one name twice.
const QString SelectFrom =
    QStringLiteral("SELECT a.*, "
                   "(SELECT COUNT(*) FROM t_custtrace c WHERE c.CustNo = a.No) AS tracenum, "
                   "CASE WHEN a.OpenDate IS NULL THEN 0 ELSE 1 END AS state_open, "
                   "CASE WHEN a.IfTrade = 1 THEN 1 ELSE 0 END AS state_trade, "
                   "CASE WHEN a.IfKestrovan = 1 THEN 1 ELSE 0 END AS state_kestrovan, "
                   "CASE WHEN COALESCE(e.qq, '') = COALESCE(a.qq, '') THEN 1 ELSE 0 END AS state_qq, "
                   "CASE WHEN e.Mobile1 = a.Mobile1 THEN 1 ELSE 0 END AS state_mobile1, "
                   "b.DeptID AS bdeptid, b.OperName AS bopername, e.logintimes, e.LoginDate AS logindate, "
                   "e.IBTeach AS ibteach, e.VipSDate AS vipsdate, e.VipEDate AS vipedate "
                   "FROM t_customer a "
                   "LEFT JOIN t_operator e ON e.OperID = a.OperID "
                   "LEFT JOIN t_operator b ON b.OperID = a.BOperID");

// Every condition starts with " AND ", so Query.Sql must already end in a WHERE clause. The values
// go on in the same call so they line up with this condition's placeholders.
void Append(TSqlCondition& Query, const QString& Sql, const QVariantList& Values = {})
{
    Query.Sql += QStringLiteral(" AND ") + Sql;
    Query.Values += Values;
}

// Gives the flag column that equals 1 for a customer state. Any other text gives an empty string,
// which adds no condition.
QString ColumnOfState(const QString& State)
{
    if (State == QStringLiteral("开户"))
        return QStringLiteral("a.IfTrade");
    if (State == QStringLiteral("理财"))
        return QStringLiteral("a.IfCapiManage");
    if (State == QLatin1String("VIP"))
        return QStringLiteral("e.IBTeach");
    if (State == QStringLiteral("重点"))
        return QStringLiteral("a.IfKestrovan");
    if (State == QStringLiteral("现货商"))
        return QStringLiteral("a.IfStock");
    return QString();
}

// Date-time columns compared by "between" with the two picked days.
QString ColumnOfDateKind(const QString& Kind)
{
    if (Kind == QStringLiteral("注册日期"))
        return QStringLiteral("a.RegDate");
    if (Kind == QStringLiteral("开户日期"))
        return QStringLiteral("a.OpenDate");
    if (Kind == QStringLiteral("VIP开始日期"))
        return QStringLiteral("e.VipSDate");
    if (Kind == QStringLiteral("VIP截止日期"))
        return QStringLiteral("e.VipEDate");
    return QString();
}

// The C locale accepts only a point as the decimal sign, whatever the user's locale. Text that
// does not parse, and non-finite results, give no value.
std::optional<double> Number(const QString& Text)
{
    bool ok = false;
    const double value = QLocale::c().toDouble(Text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Moneys is a whole number of 万元, so a bound with a fraction becomes the whole number that keeps
// the comparison's meaning; PostgreSQL would otherwise round the bound to the column's type.
int Whole(double Value)
{
    constexpr double Lowest = std::numeric_limits<int>::min();
    constexpr double Highest = std::numeric_limits<int>::max();
    // The value is clamped to the int range before the cast because converting an out-of-range
    // double to int is undefined; 1e12, for example, becomes the largest int.
    return static_cast<int>(std::clamp(Value, Lowest, Highest));
}

} // namespace

TCustomerQuery::TCustomerQuery(const TSqlDialect& Dialect, const TLoginContext& Context)
    : FDialect(Dialect), FContext(Context)
{}

TSqlCondition TCustomerQuery::Base() const
{
    const TSqlCondition visible =
        TVisibilityRule::Condition(FContext, QStringLiteral("a.BOperID"), QStringLiteral("b.DeptID"));
    TSqlCondition query{SelectFrom + QStringLiteral(" WHERE 1 = 1"), {}};
    // The parentheses keep any OR inside the visibility condition from escaping the AND chain. A
    // blank condition adds nothing.
    if (!visible.Sql.trimmed().isEmpty())
        Append(query, QStringLiteral("(") + visible.Sql + QStringLiteral(")"), visible.Values);
    return query;
}

std::optional<TSqlCondition> TCustomerQuery::Search(const TCustomerFilter& Filter, QString* Error) const
{
    TSqlCondition query = Base();
    // Converts a picked day, at 00:00, to the value the dialect binds for date-time columns.
    const auto midnight = [this](const QDate& Day) {
        return FDialect.DateTimeValue(QDateTime(Day, QTime(0, 0)));
    };

    if (const QString owner = Filter.OwnerID.trimmed(); !owner.isEmpty())
        Append(query, QStringLiteral("a.BOperID = ?"), {owner});

    if (const QString text = Filter.Text.trimmed(); !text.isEmpty()) {
        // The typed text followed by '%' matches values that start with it; all four LIKEs bind
        // the same prefix.
        const QString prefix = text + u'%';
        Append(query,
               QStringLiteral("(a.CustName LIKE ? OR a.Mobile1 LIKE ? OR a.OperID LIKE ? OR a.qq LIKE ?)"),
               {prefix, prefix, prefix, prefix});
    }

    if (const QString column = ColumnOfState(Filter.CustomerState.trimmed()); !column.isEmpty())
        Append(query, column + QStringLiteral(" = 1"));

    if (const QString goods = Filter.Goods.trimmed(); !goods.isEmpty())
        Append(query, FDialect.GoodsOverlap(QStringLiteral("a.TradeGoods"), QStringLiteral("?")), {goods});

    const QString kind = Filter.DateKind.trimmed();
    // A date kind is used only when the needed days are valid; otherwise it adds no condition.
    if (const QString column = ColumnOfDateKind(kind);
        !column.isEmpty() && Filter.Start.isValid() && Filter.End.isValid()) {
        // Midnight of the end day is the upper bound: later times of that day fall outside.
        Append(query, column + QStringLiteral(" BETWEEN ? AND ?"),
               {midnight(Filter.Start), midnight(Filter.End)});
    } else if (kind == QStringLiteral("上线日期") && Filter.Start.isValid() && Filter.End.isValid()) {
        // Login days from the start day to the end day, both whole days included.
        Append(query,
               QStringLiteral("EXISTS (SELECT 1 FROM t_login_log l WHERE l.OperID = a.OperID "
                              "AND l.UpLoginDate >= ? AND l.UpLoginDate < ?)"),
               {midnight(Filter.Start), midnight(Filter.End.addDays(1))});
    } else if (kind == QStringLiteral("上次登录日期") && Filter.End.isValid()) {
        // Only the end day is used here: accounts whose last login is before that day's midnight.
        Append(query, QStringLiteral("e.LoginDate < ?"), {midnight(Filter.End)});
    }

    if (Filter.Mo >= 0)
        Append(query, QStringLiteral("a.Mo = ?"), {Filter.Mo});

    const QString op = Filter.CapitalOp.trimmed();
    const QString low = Filter.Capital1.trimmed();
    const QString high = Filter.Capital2.trimmed();
    const bool between = op == QStringLiteral("之间") && !low.isEmpty() && !high.isEmpty();
    // A comparison needs only Capital2. When the operator is set but its texts are missing, no
    // condition is added and no error is reported.
    const bool compared =
        (op == QStringLiteral("大于") || op == QStringLiteral("小于") || op == QStringLiteral("等于")) &&
        !high.isEmpty();
    if (between || compared) {
        const std::optional<double> highValue = Number(high);
        // For the single comparisons the low bound is a fixed 0.0, so only Capital2 is validated.
        const std::optional<double> lowValue = between ? Number(low) : std::optional<double>(0.0);
        if (!highValue || !lowValue) {
            if (Error)
                *Error = QStringLiteral("资金量必须是数字！");
            return std::nullopt;
        }
        // With a bound of 2.5, 大于 becomes Moneys > 2 and 小于 becomes Moneys < 3. 之间 from 1.2 to 4.8
        // becomes BETWEEN 2 AND 4, and 等于 2.5 matches nothing.
        const double bound = *highValue;
        if (between)
            Append(query, QStringLiteral("a.Moneys BETWEEN ? AND ?"),
                   {Whole(std::ceil(*lowValue)), Whole(std::floor(bound))});
        else if (op == QStringLiteral("大于"))
            Append(query, QStringLiteral("a.Moneys > ?"), {Whole(std::floor(bound))});
        else if (op == QStringLiteral("小于"))
            Append(query, QStringLiteral("a.Moneys < ?"), {Whole(std::ceil(bound))});
        else if (bound == std::floor(bound))
            Append(query, QStringLiteral("a.Moneys = ?"), {Whole(bound)});
        else
            Append(query, QStringLiteral("1 = 0")); // no whole number equals a fraction
    }

    if (Filter.Property >= 0)
        Append(query, QStringLiteral("a.Property = ?"), {Filter.Property});
    if (Filter.MarketType >= 0)
        Append(query, QStringLiteral("a.MarketType = ?"), {Filter.MarketType});
    if (const QString dept = Filter.DeptID.trimmed(); !dept.isEmpty())
        Append(query, QStringLiteral("b.DeptID = ?"), {dept});
    return query;
}

QString TCustomerQuery::OrderClause()
{
    return QStringLiteral(" order by b.deptid,a.boperid,a.regdate desc");
}

TSqlCondition TCustomerQuery::Total(const TSqlCondition& Query)
{
    // The whole query becomes the derived table t, and its values are reused unchanged because the
    // placeholders keep their order.
    return {QStringLiteral("SELECT SUM(t.Moneys) FROM (") + Query.Sql + QStringLiteral(") t"), Query.Values};
}
