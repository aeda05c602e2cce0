/*
 * A plain record of one t_operator row as the chat server uses it. Its only logic reads Type: 3 is
 * staff, 99 is admin, and IsStaffOrAdmin accepts either one.
 */
#pragma once

#include <QString>

// An account of t_operator as the chat server uses it.
struct TAccount
{
    QString OperID;
    QString OperName;
    QString PasswordHash;
    int Type = 0;
    int Sex = 0; // 1 male, 0 female
    QString DeptID;
    QString Mobile;
    QString UpOperID;
    QString IBOperID;
    QString BID;
    QString EnumModule;
    bool UseFlag = false;
    bool IBTeach = false;
    QString VipSDate;
    QString VipEDate;
    QString LoginDate;
    int SmsNum = 0;
    int Money = 0;
    int LoginTimes = 0;

    bool IsStaff() const { return Type == 3; }
    bool IsAdmin() const { return Type == 99; }
    bool IsStaffOrAdmin() const { return Type == 3 || Type == 99; }
};
