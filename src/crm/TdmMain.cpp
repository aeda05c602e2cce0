/*
 * Holds the CRM database connection under a name unique to this object, so that several instances
 * never share a Qt connection. Open reads Service.ini through the settings each time and caches
 * the dialect of the engine it opened. Every query method first checks RequireConnection and
 * reports failures through an optional Error text. Goods, OwnerChoices and Departments return
 * empty lists on failure, and AdviserOf returns no value. GoodsCodesToNames builds on Goods, and
 * EnsureCrmConnection is the entry point that opens the connection and warns the user when that
 * fails.
 */
#include "TdmMain.h"

#include "CommaList.h"
#include "TDatabaseUrl.h"
#include "TLoginContext.h"
#include "TPasswordHash.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Callers may pass no Error pointer; the text is then dropped.
void SetError(QString* Error, const QString& Text)
{
    if (Error)
        *Error = Text;
}

// QSQLITE creates a missing file; an empty database is no CRM database.
bool SqliteFileMissing(const QString& Url)
{
    // Strips the "sqlite:" prefix and resolves a relative path against the working directory. The
    // in-memory database never counts as missing.
    const QString path = Url.trimmed().mid(int(qstrlen("sqlite:")));
    return path != QLatin1String(":memory:") && !QFileInfo::exists(QDir::current().absoluteFilePath(path));
}

} // namespace

// The hex form of this object's address keeps the connection name unique among live instances.
TdmMain::TdmMain(const TServiceSettings& Settings, QObject* Parent)
    : QObject(Parent), FSettings(Settings),
      FConnectionName(QStringLiteral("kv-crm-%1").arg(quintptr(this), 0, 16))
{}

TdmMain::~TdmMain()
{
    Close();
}

bool TdmMain::IsConnected() const
{
    // Checks contains first so that Database never looks up a name that was never registered.
    return QSqlDatabase::contains(FConnectionName) && Database().isOpen();
}

QSqlDatabase TdmMain::Database() const
{
    // The false argument only fetches the registered connection and never tries to open it.
    return QSqlDatabase::database(FConnectionName, false);
}

bool TdmMain::Open(QString* Error)
{
    // An open connection is reused. Otherwise Close drops any stale registration under the same
    // name before a new one is added.
    if (IsConnected())
        return true;
    Close();
    const QString text = FSettings.CrmDatabase().trimmed();
    if (text.isEmpty()) {
        SetError(Error, QStringLiteral("没有设置客户管理数据库（Service.ini 的 [Service] CrmDatabase）。"));
        return false;
    }
    std::optional<TDatabaseUrl> url = TDatabaseUrl::Parse(text, Error);
    if (!url)
        return false;
    // The file check comes before the credentials are set, because a missing SQLite file would
    // otherwise be created empty by the driver.
    if (url->Engine() == TDbEngine::Sqlite && SqliteFileMissing(text)) {
        SetError(Error, QStringLiteral("客户管理数据库文件不存在：") + url->Redacted());
        return false;
    }
    url->SetCredentials(FSettings.CrmUser().trimmed(), FSettings.CrmPassword());
    if (!url->Open(FConnectionName, Error))
        return false;
    // The dialect is set only after a successful open, so a failed Open keeps the previous one.
    FDialect = TSqlDialect::For(url->Engine());
    return true;
}

void TdmMain::Close()
{
    if (!QSqlDatabase::contains(FConnectionName))
        return;
    // The temporary copy from Database is gone by the end of the statement, so no copy of the
    // connection is still held when removeDatabase runs.
    Database().close();
    QSqlDatabase::removeDatabase(FConnectionName);
}

const TSqlDialect& TdmMain::Dialect() const
{
    // Before any Open, the dialect follows the configured URL. When that URL cannot be parsed it
    // falls back to SQLite. The cache is mutable so that this const method can fill it.
    if (!FDialect) {
        const std::optional<TDatabaseUrl> url = TDatabaseUrl::Parse(FSettings.CrmDatabase());
        FDialect = TSqlDialect::For(url ? url->Engine() : TDbEngine::Sqlite);
    }
    return *FDialect;
}

bool TdmMain::EnsureCrmConnection(QWidget* Parent)
{
    // Open is called without an Error text, so the specific reason is lost and the user sees only
    // the generic network warning.
    if (IsConnected() || Open())
        return true;
    QMessageBox::warning(Parent, QStringLiteral("警告"), QStringLiteral("请检查网络是否连接正常！"),
                         QMessageBox::Ok);
    return false;
}

bool TdmMain::RequireConnection(QString* Error) const
{
    if (IsConnected())
        return true;
    SetError(Error, QStringLiteral("没有连接客户管理数据库。"));
    return false;
}

bool TdmMain::ChangePassword(const QString& OperID, const QString& NewPassword, QString* Error)
{
    if (!RequireConnection(Error))
        return false;
    QSqlQuery query(Database());
    // lower on both sides makes the account match case-insensitive. The hash comes from
    // TPasswordHash, and the plain password is never bound.
    query.prepare(QStringLiteral("UPDATE t_operator SET Password = ? WHERE lower(OperID) = lower(?)"));
    query.addBindValue(TPasswordHash::Hash(NewPassword));
    query.addBindValue(OperID);
    if (!query.exec()) {
        SetError(Error, QStringLiteral("修改密码失败：") + query.lastError().text());
        return false;
    }
    // No affected row means no account matched. This is reported as a failure even though the
    // statement itself succeeded.
    if (query.numRowsAffected() < 1) {
        SetError(Error, QStringLiteral("修改密码失败：账号“%1”不存在。").arg(OperID));
        return false;
    }
    return true;
}

std::optional<TAdviserInfo> TdmMain::AdviserOf(const QString& CustomerOperID, QString* Error)
{
    if (!RequireConnection(Error))
        return std::nullopt;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    // The inner join drops a customer whose BOperID has no t_operator row, so a missing owner
    // looks the same as a missing customer. Only the first matching row is used.
    query.prepare(
        QStringLiteral("SELECT c.BOperID, o.OperName, c.MarketType, c.Moneys FROM t_customer c "
                       "JOIN t_operator o ON o.OperID = c.BOperID WHERE lower(c.OperID) = lower(?)"));
    query.addBindValue(CustomerOperID);
    if (!query.exec()) {
        SetError(Error, QStringLiteral("读取所属财富顾问失败：") + query.lastError().text());
        return std::nullopt;
    }
    if (!query.next()) {
        SetError(Error, QStringLiteral("客户“%1”没有所属财富顾问。").arg(CustomerOperID));
        return std::nullopt;
    }
    TAdviserInfo info;
    info.BOperID = query.value(0).toString();
    info.OperName = query.value(1).toString();
    // A NULL MarketType becomes -1 and a NULL Moneys becomes 0, so callers can tell an unset
    // market type apart from type 0.
    info.MarketType = query.isNull(2) ? -1 : query.value(2).toInt();
    info.Moneys = query.isNull(3) ? 0 : query.value(3).toInt();
    return info;
}

QList<TGoodsItem> TdmMain::Goods(QString* Error)
{
    QList<TGoodsItem> goods;
    if (!RequireConnection(Error))
        return goods;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    // typeen makes the order within one exchange the same on every engine.
    if (!query.exec(QStringLiteral("SELECT typeen, type, belong FROM t_goods ORDER BY belong, typeen"))) {
        SetError(Error, QStringLiteral("读取交易品种失败：") + query.lastError().text());
        return goods;
    }
    while (query.next())
        goods.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return goods;
}

QString TdmMain::GoodsCodesToNames(const QString& Codes)
{
    // Blank codes return at once without a database query.
    if (Codes.trimmed().isEmpty())
        return QString();
    QStringList names;
    // Goods is called without an Error text, so a failed query yields an empty string, the same
    // result as no match. Names follow the Goods order: if Goods lists code A before code B and
    // both are in Codes, A's name comes first whatever the order in Codes.
    for (const TGoodsItem& item : Goods())
        if (IsInCommaList(item.Code, Codes))
            names.append(item.Name);
    return names.join(u',');
}

QList<TOperatorChoice> TdmMain::OwnerChoices(const TLoginContext& Context, QString* Error)
{
    QList<TOperatorChoice> choices;
    // Only user types 3 and 99 get choices; for any other type the list stays empty and no query
    // is run.
    if (Context.CurUserType != 3 && Context.CurUserType != 99)
        return choices;
    if (!RequireConnection(Error))
        return choices;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    // coalesce puts accounts without a department first on every engine.
    const QString order = QStringLiteral(" ORDER BY coalesce(DeptID, ''), OperID");
    // Type 3 sees its own department minus types 1 and 99; type 99 sees every account except type
    // 1.
    if (Context.CurUserType == 3) {
        query.prepare(QStringLiteral("SELECT OperID, OperName, DeptID FROM t_operator "
                                     "WHERE DeptID = ? AND Type <> 1 AND Type <> 99") +
                      order);
        query.addBindValue(Context.CurDeptID);
    } else {
        query.prepare(QStringLiteral("SELECT OperID, OperName, DeptID FROM t_operator WHERE Type <> 1") +
                      order);
    }
    if (!query.exec()) {
        SetError(Error, QStringLiteral("读取所属人员失败：") + query.lastError().text());
        return choices;
    }
    while (query.next())
        choices.append({query.value(0).toString(), query.value(1).toString(), query.value(2).toString()});
    return choices;
}

QList<QPair<QString, QString>> TdmMain::Departments(QString* Error)
{
    QList<QPair<QString, QString>> departments;
    if (!RequireConnection(Error))
        return departments;
    QSqlQuery query(Database());
    query.setForwardOnly(true);
    // Departments are returned as DeptID and DeptName pairs, ordered by DeptID.
    if (!query.exec(QStringLiteral("SELECT DeptID, DeptName FROM T_Dept ORDER BY DeptID"))) {
        SetError(Error, QStringLiteral("读取部门失败：") + query.lastError().text());
        return departments;
    }
    while (query.next())
        departments.append({query.value(0).toString(), query.value(1).toString()});
    return departments;
}
