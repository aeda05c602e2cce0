#pragma once

#include <QDateTime>
#include <QString>

class QTreeWidgetItem;

// One user: the logged-in account, a friend-list entry, a room member or the
// subject of an event.
struct TMeInfo
{
    QString UserId;
    QString NickName;
    QString OperName;
    QString UserPwd;
    qint32 UserType = 0;
    bool IBTeach = false;
    QString IBOperID;
    QString Vipsdate;
    QString Vipedate;
    QString Logindate;
    double OnlineTime = 0;
    qint32 Sex = 0;
    QString Deptid;
    QString DeptName;
    QString Belong;
    bool IfOpen = false;
    QString EnumModule;
    QString PhoneNum;
    QString UserList;
    bool IsOnline = false;
    bool NoDisturb = false;
    qint32 PhoneMesCount = 0;
    bool IsGetCms = false;
    bool IsWaitGetCms = false;
    QDateTime HeartbeatDate;
    QString Seconds;
    QTreeWidgetItem* UserNode = nullptr; // not owned
    QString oauth_token;
    QString oauth_token_secret;
    qint32 Jifen = 0;
    qint32 Money = 0;
    QString Role;
};
