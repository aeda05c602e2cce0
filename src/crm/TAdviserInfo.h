#pragma once

#include <QString>

// The owner of a customer record as the contact menu's "所属财富顾问" shows it.
struct TAdviserInfo
{
    QString BOperID;     // the owning staff account
    QString OperName;    // its nickname
    int MarketType = -1; // customer grade; -1 when the record has none
    int Moneys = 0;      // in 10,000 yuan; a missing value reads as 0

    // "鱼苗", "小鱼", "大鱼", "服务鱼" for 0 to 3; empty for any other grade.
    static QString GradeText(int MarketType);
    // "市场类型：【大鱼】  财富顾问：顾问王芳【gw01】  资金量【50】"
    QString MessageText() const;
};
