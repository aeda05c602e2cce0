/*
 * Starts the server's demo database and writes its URL into a temporary Service.ini. It then
 * builds a TdmMain over that file and opens it. Start returns the first error it meets, and Dm()
 * is usable only once Start has created the data module.
 */
#include "TCrmDemoDatabase.h"

#include "TIniFile.h"
#include "TPathInfo.h"

#include <QSqlQuery>

QString TCrmDemoDatabase::Start()
{
    if (!FDir.isValid())
        return QStringLiteral("no temporary folder");
    const QString error = FServer.Start();
    if (!error.isEmpty())
        return error;
    const TPathInfo paths(FDir.path());
    TIniFile ini(paths.ServiceConfigFile());
    ini.WriteString(QStringLiteral("Service"), QStringLiteral("CrmDatabase"), FServer.DatabaseUrl());
    FDm = std::make_unique<TdmMain>(TServiceSettings(FStore, paths));
    QString openError;
    return FDm->Open(&openError) ? QString() : openError;
}

int TCrmDemoDatabase::CustomerNo(const QString& OperID)
{
    QSqlQuery query(Db());
    query.prepare(QStringLiteral("SELECT No FROM t_customer WHERE OperID = ?"));
    query.addBindValue(OperID);
    // Returns -1 when the query fails or no record matches.
    return query.exec() && query.next() ? query.value(0).toInt() : -1;
}

TLoginContext TCrmDemoDatabase::Context(const QString& OperID, int UserType, const QString& DeptID)
{
    TLoginContext context;
    context.CurOperID = OperID;
    context.CurUserType = UserType;
    // UserType 99 marks an administrator.
    context.CurIsAdmin = UserType == 99;
    context.CurDeptID = DeptID;
    return context;
}
