/*
 * Reads, checks and writes one t_customer row, keeping its values in FValues keyed by column name.
 * Load and New build a record, Check validates it and Save writes it. Save updates by FNo when the
 * record has one; otherwise it inserts, then reads the new number into FNo. Columns is the only
 * list of fields: its order sets the SELECT list, the read positions, the INSERT column list and
 * the bound values. Functions in the same file read, check, save and delete follow-up notes in
 * t_custtrace, move customers to another owner in one transaction, and select the follow-up
 * report.
 */
#include "TCustomerRecord.h"

#include "PrepareBound.h"
#include "TLoginContext.h"
#include "TVisibilityRule.h"
#include "TdmMain.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <iterator>

namespace {

enum class TKind
{
    Text,
    Number,
    Flag,
    Date,
};

// Kind decides how a value is stored, bound and checked. Size applies only to text columns, and
// Label names the column in messages.
struct TColumn
{
    QLatin1String Name;
    TKind Kind;
    int Size; // characters of a text column
    const char16_t* Label;
};

// Every column of t_customer but No, in table order.
const TColumn Columns[] = {
    {QLatin1String("OperID"), TKind::Text, 6, u"CTA账号"},
    {QLatin1String("BOperID"), TKind::Text, 6, u"所属人员"},
    {QLatin1String("DeptID"), TKind::Text, 4, u"通行证号"},
    {QLatin1String("Property"), TKind::Number, 0, u"客户性质"},
    {QLatin1String("CustName"), TKind::Text, 60, u"姓名"},
    {QLatin1String("Sex"), TKind::Flag, 0, u"性别"},
    {QLatin1String("Trait"), TKind::Number, 0, u"性格特征"},
    {QLatin1String("IdCard"), TKind::Text, 30, u"身份证"},
    {QLatin1String("Phone1"), TKind::Text, 30, u"固话1"},
    {QLatin1String("Phone2"), TKind::Text, 30, u"固话2"},
    {QLatin1String("Mobile1"), TKind::Text, 30, u"手机1"},
    {QLatin1String("Mobile2"), TKind::Text, 30, u"手机2"},
    {QLatin1String("qq"), TKind::Text, 50, u"QQ号码"},
    {QLatin1String("Birthday"), TKind::Date, 0, u"生日"},
    {QLatin1String("Age"), TKind::Number, 0, u"年龄"},
    {QLatin1String("Place"), TKind::Text, 30, u"籍贯"},
    {QLatin1String("Addr"), TKind::Text, 100, u"地址"},
    {QLatin1String("PNotes"), TKind::Text, 500, u"个人备注"},
    {QLatin1String("Corp"), TKind::Text, 100, u"企业名称"},
    {QLatin1String("CorpCustName"), TKind::Text, 60, u"企业负责人"},
    {QLatin1String("CorpConName"), TKind::Text, 60, u"企业联系人"},
    {QLatin1String("CorpAddr"), TKind::Text, 100, u"企业地址"},
    {QLatin1String("CorpPhone1"), TKind::Text, 30, u"企业固话1"},
    {QLatin1String("CorpPhone2"), TKind::Text, 30, u"企业固话2"},
    {QLatin1String("CorpMobile1"), TKind::Text, 30, u"企业联系人手机"},
    {QLatin1String("CNotes"), TKind::Text, 500, u"企业备注"},
    {QLatin1String("TradeGoods"), TKind::Text, 100, u"交易品种"},
    {QLatin1String("Moneys"), TKind::Number, 0, u"资金量"},
    {QLatin1String("TradeNotes"), TKind::Text, 500, u"投资情况"},
    {QLatin1String("TradeMethod"), TKind::Number, 0, u"交易手法"},
    {QLatin1String("RegDate"), TKind::Date, 0, u"登记日期"},
    {QLatin1String("OpenDate"), TKind::Date, 0, u"开户日期"},
    {QLatin1String("IfTrade"), TKind::Flag, 0, u"是否开户"},
    {QLatin1String("IfKestrovan"), TKind::Flag, 0, u"是否重点"},
    {QLatin1String("IfCapiManage"), TKind::Flag, 0, u"理财"},
    {QLatin1String("IfStock"), TKind::Flag, 0, u"是否现货商"},
    {QLatin1String("MarketType"), TKind::Number, 0, u"市场分类"},
    {QLatin1String("Mo"), TKind::Number, 0, u"QQ状态"},
};

// The longest tracecont CheckTrace accepts, in characters.
constexpr int TraceTextSize = 500;

void SetError(QString* Error, const QString& Text)
{
    if (Error)
        *Error = Text;
}

// Always returns false, so callers can return its result directly. The message gets the driver's
// error text appended.
bool Failed(QString* Error, const QString& What, const QSqlQuery& Query)
{
    SetError(Error, What + Query.lastError().text());
    return false;
}

QString NameList()
{
    QStringList names;
    for (const TColumn& column : Columns)
        names.append(column.Name);
    return names.join(QLatin1String(", "));
}

// Null, empty and whitespace-only values all count as blank.
bool IsBlank(const QVariant& Value)
{
    return Value.isNull() || Value.toString().trimmed().isEmpty();
}

// Parses the trimmed text as a whole number. "12.5", "abc" and "" all give no value.
std::optional<int> NumberOf(const QVariant& Value)
{
    bool ok = false;
    const int number = Value.toString().trimmed().toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// The value as the record keeps it after reading the row.
QVariant Stored(TKind Kind, const QVariant& Value)
{
    // A null value becomes a null of the kind's type: a text column holds a null QString, and a
    // number or flag column holds a null int.
    if (Value.isNull()) {
        switch (Kind) {
        case TKind::Text:
            return QVariant(QMetaType::fromType<QString>());
        case TKind::Number:
        case TKind::Flag:
            return QVariant(QMetaType::fromType<int>());
        case TKind::Date:
            return QVariant(QMetaType::fromType<QDateTime>());
        }
    }
    switch (Kind) {
    case TKind::Text:
        return Value.toString();
    case TKind::Number:
        return Value.toInt();
    case TKind::Flag:
        // Any true value becomes 1 and anything else 0, so flags always hold 0 or 1.
        return Value.toBool() ? 1 : 0;
    case TKind::Date:
        return TCustomerRecord::StoredDateTime(Value);
    }
    return Value;
}

// The value bound for the column; empty texts store NULL. Check has passed.
QVariant Bound(const TSqlDialect& Dialect, TKind Kind, const QVariant& Value)
{
    // Blank numbers, flags and dates bind a typed null. Text is handled below, and only an empty
    // string becomes null there.
    if (IsBlank(Value) && Kind != TKind::Text)
        return Stored(Kind, QVariant());
    switch (Kind) {
    case TKind::Text:
        return Value.toString().isEmpty() ? Stored(Kind, QVariant()) : Value.toString();
    case TKind::Number:
        // The dereference relies on Check having already rejected a value that is not an integer.
        return *NumberOf(Value);
    case TKind::Flag:
        return Value.toBool() ? 1 : 0;
    case TKind::Date:
        return Dialect.DateTimeValue(TCustomerRecord::StoredDateTime(Value));
    }
    return Value;
}

std::optional<TCustomerRecord::TProblem> ColumnProblem(const TColumn& Column, const QVariant& Value)
{
    const QString label = QString::fromUtf16(Column.Label);
    switch (Column.Kind) {
    case TKind::Text:
        // Length is counted in characters before trimming. An Addr of 101 characters, for example,
        // fails against its 100.
        if (Value.toString().size() > Column.Size)
            return TCustomerRecord::TProblem{
                Column.Name, QStringLiteral("%1不能超过%2个字符！").arg(label).arg(Column.Size)};
        break;
    case TKind::Number:
        if (!IsBlank(Value) && !NumberOf(Value))
            return TCustomerRecord::TProblem{Column.Name, QStringLiteral("%1必须是整数！").arg(label)};
        break;
    case TKind::Date:
        // A non-blank date that StoredDateTime cannot parse gives an invalid value, so it is
        // reported here.
        if (!IsBlank(Value) && !TCustomerRecord::StoredDateTime(Value).isValid())
            return TCustomerRecord::TProblem{Column.Name, QStringLiteral("%1不是有效的日期！").arg(label)};
        break;
    // A flag cannot fail, because any value converts to 0 or 1.
    case TKind::Flag:
        break;
    }
    return std::nullopt;
}

} // namespace

// Every column starts as a typed null. Then the owner becomes the logged-in operator and RegDate
// becomes today at 00:00. Property, Mo, Moneys and the four flags become 0, and Sex becomes 1. FNo
// stays unset, so the first Save inserts.
TCustomerRecord TCustomerRecord::New(const TLoginContext& Context)
{
    TCustomerRecord record;
    for (const TColumn& column : Columns)
        record.FValues.insert(column.Name, Stored(column.Kind, QVariant()));
    record.FValues.insert(QStringLiteral("BOperID"), Context.CurOperID);
    record.FValues.insert(QStringLiteral("RegDate"), QDate::currentDate().startOfDay());
    for (const char* zero : {"Property", "Mo", "Moneys", "IfTrade", "IfKestrovan", "IfCapiManage", "IfStock"})
        record.FValues.insert(QLatin1String(zero), 0);
    record.FValues.insert(QStringLiteral("Sex"), 1);
    return record;
}

std::optional<TCustomerRecord> TCustomerRecord::Load(TdmMain& Dm, int No, QString* Error)
{
    QSqlQuery query(Dm.Database());
    query.setForwardOnly(true);
    // The select list comes from NameList, so position i in the result is Columns[i].
    if (!PrepareBound(query, QStringLiteral("SELECT %1 FROM t_customer WHERE No = ?").arg(NameList()),
                      {No}) ||
        !query.exec()) {
        Failed(Error, QStringLiteral("读取客户资料失败："), query);
        return std::nullopt;
    }
    // A missing row is its own error, separate from a failed query.
    if (!query.next()) {
        SetError(Error, QStringLiteral("客户记录%1已不存在。").arg(No));
        return std::nullopt;
    }
    TCustomerRecord record;
    record.FNo = No;
    for (int i = 0; i < int(std::size(Columns)); ++i)
        record.FValues.insert(Columns[i].Name, Stored(Columns[i].Kind, query.value(i)));
    return record;
}

QDateTime TCustomerRecord::StoredDateTime(const QVariant& Value)
{
    // SQLite keeps date-times as text, the other engines as timestamps.
    if (Value.metaType().id() == QMetaType::QDateTime)
        return Value.toDateTime();
    // A plain date becomes the start of that day. Text is tried first with the seconds pattern and
    // then as ISO 8601. If neither parses, the result is an invalid date-time.
    if (Value.metaType().id() == QMetaType::QDate)
        return Value.toDate().startOfDay();
    const QString text = Value.toString().trimmed();
    QDateTime dateTime = QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dateTime.isValid())
        dateTime = QDateTime::fromString(text, Qt::ISODate);
    return dateTime;
}

QString TCustomerRecord::DisplayName() const
{
    const QVariant property = Value(QStringLiteral("Property"));
    // A null Property counts as a person, so CustName is shown.
    const bool company = !property.isNull() && property.toInt() != 0;
    return Value(company ? QStringLiteral("Corp") : QStringLiteral("CustName")).toString();
}

std::optional<TCustomerRecord::TProblem> TCustomerRecord::Check() const
{
    // Checks run in a fixed order: the name or company, then RegDate, then each column in table
    // order. Only the first problem found is returned.
    if (IsBlank(Value(QStringLiteral("CustName"))) && IsBlank(Value(QStringLiteral("Corp"))))
        return TProblem{QStringLiteral("CustName"), QStringLiteral("姓名或企业名称必须填写一个！")};
    if (IsBlank(Value(QStringLiteral("RegDate"))))
        return TProblem{QStringLiteral("RegDate"), QStringLiteral("登记日期必须填写！")};
    for (const TColumn& column : Columns) {
        if (std::optional<TProblem> problem = ColumnProblem(column, Value(column.Name)))
            return problem;
    }
    return std::nullopt;
}

bool TCustomerRecord::Save(TdmMain& Dm, QString* Error)
{
    if (const std::optional<TProblem> problem = Check()) {
        SetError(Error, problem->Message);
        return false;
    }
    QVariantList values;
    QStringList marks;
    QStringList assignments;
    // Values are collected in table order, which matches both the INSERT column list and the SET
    // list.
    for (const TColumn& column : Columns) {
        values.append(Bound(Dm.Dialect(), column.Kind, Value(column.Name)));
        marks.append(QStringLiteral("?"));
        assignments.append(column.Name + QLatin1String(" = ?"));
    }
    QSqlQuery query(Dm.Database());
    if (FNo) {
        // The record number goes last, to match the final placeholder in "WHERE No = ?".
        values.append(*FNo);
        if (!PrepareBound(query,
                          QStringLiteral("UPDATE t_customer SET %1 WHERE No = ?").arg(assignments.join(u',')),
                          values) ||
            !query.exec())
            return Failed(Error, QStringLiteral("保存客户资料失败："), query);
        // No affected rows means the row was deleted after it was loaded.
        if (query.numRowsAffected() < 1) {
            SetError(Error, QStringLiteral("客户记录%1已不存在，未能保存。").arg(*FNo));
            return false;
        }
        return true;
    }
    if (!PrepareBound(
            query,
            QStringLiteral("INSERT INTO t_customer (%1) VALUES (%2)").arg(NameList(), marks.join(u',')),
            values) ||
        !query.exec())
        return Failed(Error, QStringLiteral("保存客户资料失败："), query);
    // The same query object runs the dialect's last-insert-id query. The number it returns becomes
    // FNo, so the next Save updates this row.
    if (!query.exec(Dm.Dialect().LastInsertIdQuery(QStringLiteral("t_customer"))) || !query.next())
        return Failed(Error, QStringLiteral("读取新客户的编号失败："), query);
    FNo = query.value(0).toInt();
    return true;
}

QList<TOperatorChoice> TCustomerRecord::UnusedAccounts(TdmMain& Dm, const TLoginContext& Context,
                                                       QString* Error)
{
    // Without a department there are no accounts to offer, and this is not treated as an error.
    if (Context.CurDeptID.isEmpty())
        return {};
    QSqlQuery query(Dm.Database());
    query.setForwardOnly(true);
    // Lists the type-1 accounts of the user's department that no customer uses yet. The lower()
    // calls make the OperID match ignore case.
    if (!PrepareBound(query,
                      QStringLiteral("SELECT o.OperID, o.OperName, o.DeptID FROM t_operator o "
                                     "WHERE o.Type = 1 AND o.DeptID = ? AND NOT EXISTS "
                                     "(SELECT 1 FROM t_customer c WHERE lower(c.OperID) = lower(o.OperID)) "
                                     "ORDER BY o.DeptID, o.OperID"),
                      {Context.CurDeptID}) ||
        !query.exec()) {
        Failed(Error, QStringLiteral("读取客户账号失败："), query);
        return {};
    }
    QList<TOperatorChoice> accounts;
    while (query.next())
        accounts.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return accounts;
}

bool TCustomerRecord::SelectTraces(int CustNo, QSqlQuery& Query, QString* Error)
{
    // No breaks ties of one day, so the later note stays on top.
    if (!PrepareBound(
            Query,
            QStringLiteral("SELECT No, CustNo, tracedate, tracecont FROM t_custtrace WHERE CustNo = ? "
                           "ORDER BY tracedate DESC, No DESC"),
            {CustNo}) ||
        !Query.exec())
        return Failed(Error, QStringLiteral("读取跟进资料失败："), Query);
    return true;
}

std::optional<TCustomerRecord::TProblem> TCustomerRecord::CheckTrace(const TTrace& Trace)
{
    // The date must be valid and the text not blank. The length limit is checked on the untrimmed
    // text.
    if (!Trace.Date.isValid())
        return TProblem{QStringLiteral("tracedate"), QStringLiteral("跟进日期必须填写！")};
    if (Trace.Text.trimmed().isEmpty())
        return TProblem{QStringLiteral("tracecont"), QStringLiteral("跟进内容必须填写！")};
    if (Trace.Text.size() > TraceTextSize)
        return TProblem{QStringLiteral("tracecont"),
                        QStringLiteral("跟进内容不能超过%1个字符！").arg(TraceTextSize)};
    return std::nullopt;
}

bool TCustomerRecord::SaveTrace(TdmMain& Dm, const TTrace& Trace, QString* Error)
{
    if (const std::optional<TProblem> problem = CheckTrace(Trace)) {
        SetError(Error, problem->Message);
        return false;
    }
    QSqlQuery query(Dm.Database());
    const QVariant date = Dm.Dialect().DateTimeValue(Trace.Date);
    // A note with a number is updated by that number, and CustNo is not changed. A note without
    // one is inserted for Trace.CustNo.
    const bool prepared =
        Trace.No
            ? PrepareBound(query,
                           QStringLiteral("UPDATE t_custtrace SET tracedate = ?, tracecont = ? WHERE No = ?"),
                           {date, Trace.Text, *Trace.No})
            : PrepareBound(
                  query,
                  QStringLiteral("INSERT INTO t_custtrace (CustNo, tracedate, tracecont) VALUES (?, ?, ?)"),
                  {Trace.CustNo, date, Trace.Text});
    if (!prepared || !query.exec())
        return Failed(Error, QStringLiteral("保存跟进资料失败："), query);
    // An update that touches no row means the note is gone; an insert is not checked this way.
    if (Trace.No && query.numRowsAffected() < 1) {
        SetError(Error, QStringLiteral("该跟进记录已不存在，未能保存。"));
        return false;
    }
    return true;
}

bool TCustomerRecord::DeleteTrace(TdmMain& Dm, int TraceNo, QString* Error)
{
    QSqlQuery query(Dm.Database());
    // Returns true even when no note has that number, since the affected-row count is not checked.
    if (!PrepareBound(query, QStringLiteral("DELETE FROM t_custtrace WHERE No = ?"), {TraceNo}) ||
        !query.exec())
        return Failed(Error, QStringLiteral("删除跟进资料失败："), query);
    return true;
}

bool TCustomerRecord::ChangeOwner(TdmMain& Dm, const QList<int>& Nos, const QString& OwnerID, QString* Error)
{
    if (OwnerID.trimmed().isEmpty()) {
        SetError(Error, QStringLiteral("所属人员不能为空！"));
        return false;
    }
    QSqlDatabase db = Dm.Database();
    if (!db.transaction()) {
        SetError(Error, QStringLiteral("更换所属人员失败：") + db.lastError().text());
        return false;
    }
    QSqlQuery query(db);
    bool ok = query.prepare(QStringLiteral("UPDATE t_customer SET BOperID = ? WHERE No = ?"));
    // One prepared statement is rebound for each number. The first failure stops the loop and the
    // rollback leaves every row unchanged. An empty list commits with nothing updated.
    for (int i = 0; ok && i < Nos.size(); ++i) {
        query.addBindValue(OwnerID);
        query.addBindValue(Nos.at(i));
        ok = query.exec();
    }
    if (!ok) {
        Failed(Error, QStringLiteral("更换所属人员失败："), query);
        // finish() makes the statement inactive before the transaction is rolled back or
        // committed.
        query.finish();
        db.rollback();
        return false;
    }
    query.finish();
    if (!db.commit()) {
        SetError(Error, QStringLiteral("更换所属人员失败：") + db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

bool TCustomerRecord::SelectTraceReport(TdmMain& Dm, const TLoginContext& Context, const QString& OwnerID,
                                        const QString& DeptID, QSqlQuery& Query, QString* Error)
{
    const TSqlDialect& dialect = Dm.Dialect();
    // For a company, the phone and name columns join the personal value and the company value
    // behind a label. The dialect builds the concatenation.
    const QString mobile =
        dialect.Concat({QStringLiteral("b.Mobile1"), QStringLiteral("'【企业联系人手机】：'"),
                        QStringLiteral("b.CorpMobile1")});
    const QString name = dialect.Concat(
        {QStringLiteral("b.CustName"), QStringLiteral("'【企业名称】：'"), QStringLiteral("b.Corp")});
    QString sql = QStringLiteral("SELECT b.MarketType, a.No, a.CustNo, c.OperID, c.OperName, c.DeptID, "
                                 "a.tracedate, a.tracecont, "
                                 "CASE WHEN b.Property = 0 THEN b.Mobile1 ELSE %1 END AS mobile1, "
                                 "CASE WHEN b.Property = 0 THEN b.CustName ELSE %2 END AS custname "
                                 "FROM t_custtrace a JOIN t_customer b ON a.CustNo = b.No "
                                 "JOIN t_operator c ON b.BOperID = c.OperID WHERE 1 = 1")
                      .arg(mobile, name);
    // Visibility here is checked on the owner of each note's customer and on that owner's
    // department. The owner and department filters are compared after trimming.
    const TSqlCondition visible =
        TVisibilityRule::Condition(Context, QStringLiteral("b.BOperID"), QStringLiteral("c.DeptID"));
    QVariantList values;
    if (!visible.Sql.isEmpty()) {
        sql += QLatin1String(" AND ") + visible.Sql;
        values += visible.Values;
    }
    if (!OwnerID.trimmed().isEmpty()) {
        sql += QLatin1String(" AND b.BOperID = ?");
        values.append(OwnerID.trimmed());
    }
    if (!DeptID.trimmed().isEmpty()) {
        sql += QLatin1String(" AND c.DeptID = ?");
        values.append(DeptID.trimmed());
    }
    sql += QLatin1String(" ORDER BY a.tracedate DESC, custname ASC");
    if (!PrepareBound(Query, sql, values) || !Query.exec())
        return Failed(Error, QStringLiteral("读取跟进报告失败："), Query);
    return true;
}
