#pragma once

#include "TOperatorChoice.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

class QSqlQuery;
class TdmMain;
struct TLoginContext;

// One t_customer row as the customer record dialog edits it, with the
// follow-ups, owner changes and follow-up report that belong to customer
// records. Values are the stored ones: texts, integers, flags as 1/0 and
// date-times, null where the column is empty. Everything reaches the database
// as bound values.
class TCustomerRecord
{
public:
    // Why a record or follow-up cannot be saved, and the column to fix.
    struct TProblem
    {
        QString Column;
        QString Message;
    };

    // One t_custtrace row; no No for a new one.
    struct TTrace
    {
        std::optional<int> No;
        int CustNo = 0;
        QDateTime Date;
        QString Text;
    };

    // A new record of the logged-in user: owned by the user, registered today,
    // an individual, 男, QQ 已加, no capital and every flag false.
    static TCustomerRecord New(const TLoginContext& Context);
    static std::optional<TCustomerRecord> Load(TdmMain& Dm, int No, QString* Error = nullptr);

    // Empty for a record not saved yet.
    std::optional<int> No() const { return FNo; }
    QVariant Value(const QString& Column) const { return FValues.value(Column); }
    void SetValue(const QString& Column, const QVariant& Value) { FValues.insert(Column, Value); }
    // A date-time column as read from any engine; invalid for NULL or no date.
    static QDateTime StoredDateTime(const QVariant& Value);

    // The company's name for a company (Property not 0), else the person's.
    QString DisplayName() const;

    // The first reason the record cannot be stored: no name at all, no
    // registration date, a text longer than its column, a number or date that
    // is none.
    std::optional<TProblem> Check() const;
    // Inserts or updates the row after Check; a new record gets its No.
    bool Save(TdmMain& Dm, QString* Error = nullptr);

    // Customer accounts of the user's department that no customer record uses
    // yet, by department and account; none for a user without a department.
    static QList<TOperatorChoice> UnusedAccounts(TdmMain& Dm, const TLoginContext& Context,
                                                 QString* Error = nullptr);

    // The follow-ups of a customer, newest first (No, CustNo, tracedate, tracecont),
    // into Query made on the CRM connection.
    static bool SelectTraces(int CustNo, QSqlQuery& Query, QString* Error = nullptr);
    static std::optional<TProblem> CheckTrace(const TTrace& Trace);
    static bool SaveTrace(TdmMain& Dm, const TTrace& Trace, QString* Error = nullptr);
    static bool DeleteTrace(TdmMain& Dm, int TraceNo, QString* Error = nullptr);

    // Gives every listed record the owner OwnerID; all or none.
    static bool ChangeOwner(TdmMain& Dm, const QList<int>& Nos, const QString& OwnerID,
                            QString* Error = nullptr);

    // Every follow-up the user may see, with the owner's account, name and
    // department, the customer's grade and the composed custname and mobile1
    // columns; limited to one owner and one department when given; newest
    // first, then by customer name.
    static bool SelectTraceReport(TdmMain& Dm, const TLoginContext& Context, const QString& OwnerID,
                                  const QString& DeptID, QSqlQuery& Query, QString* Error = nullptr);

private:
    std::optional<int> FNo;
    QVariantMap FValues;
};
