#pragma once

#include "TAdviserInfo.h"
#include "TGoodsItem.h"
#include "TOperatorChoice.h"
#include "TServiceSettings.h"
#include "TSqlDialect.h"

#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>

#include <memory>
#include <optional>

class QWidget;
struct TLoginContext;

// The CRM data module: the one connection of the CRM windows to the service
// database, configured by Service.ini ([Service] CrmDatabase, CrmUser) and the
// CrmPassword secret. It never connects when created; the first CRM command
// does, through EnsureCrmConnection. The settings are read again at each Open,
// so a changed Service.ini takes effect on the next connection.
class TdmMain : public QObject
{
    Q_OBJECT

public:
    explicit TdmMain(const TServiceSettings& Settings, QObject* Parent = nullptr);
    ~TdmMain() override;

    bool IsConnected() const;
    // True when connected afterwards; Error gets the reason otherwise (never a password).
    bool Open(QString* Error = nullptr);
    void Close();
    // Invalid while no connection was opened.
    QSqlDatabase Database() const;
    // The dialect of the open connection, or of the configured engine before one is opened.
    const TSqlDialect& Dialect() const;

    // True at once when connected; otherwise opens the connection and, when that
    // fails, shows "请检查网络是否连接正常！" (title "警告") and gives false.
    bool EnsureCrmConnection(QWidget* Parent);

    // Stores NewPassword, salted and hashed as the server verifies it, for the
    // account OperID (compared as the server compares account names).
    bool ChangePassword(const QString& OperID, const QString& NewPassword, QString* Error = nullptr);
    // The owner of the customer record of the account CustomerOperID. Empty, with
    // Error set, when the record or its owner is missing or the query fails.
    std::optional<TAdviserInfo> AdviserOf(const QString& CustomerOperID, QString* Error = nullptr);

    // Every product of t_goods, by exchange. Empty, with Error set, when not
    // connected or the query fails.
    QList<TGoodsItem> Goods(QString* Error = nullptr);
    // The names of the goods whose codes are in the comma list Codes, comma-joined
    // in the order of Goods() (not of Codes); empty when none matches.
    QString GoodsCodesToNames(const QString& Codes);
    // The accounts an owner pick list offers: for administrators every account
    // but customers, for staff those of their department that are neither
    // customers nor administrators, by department and account; nobody else
    // chooses owners.
    QList<TOperatorChoice> OwnerChoices(const TLoginContext& Context, QString* Error = nullptr);
    // DeptID and DeptName of every department, by DeptID.
    QList<QPair<QString, QString>> Departments(QString* Error = nullptr);

private:
    bool RequireConnection(QString* Error) const;

    TServiceSettings FSettings;
    QString FConnectionName;
    mutable std::unique_ptr<TSqlDialect> FDialect;
};
