#pragma once

#include <QDate>
#include <QString>

// The search panel of the customer list as typed and chosen; empty texts and
// -1 positions add no condition.
struct TCustomerFilter
{
    QString OwnerID; // 人员: an account
    QString Text;    // 客户: prefix of name, mobile, account or QQ
    QString DateKind; // 注册日期, 开户日期, 上线日期, VIP开始日期, VIP截止日期, 上次登录日期
    QDate Start;           // 开始日期
    QDate End;             // 截止日期
    QString CustomerState; // 开户, 理财, VIP, 重点, 现货商
    QString Goods;         // comma list of goods codes
    int Mo = -1;           // QQ状态: 0 已加, 1 未加, 2 空号
    QString CapitalOp;     // 之间, 大于, 小于, 等于
    QString Capital1;      // 万元, as typed
    QString Capital2;
    int Property = -1;   // 0 期民, 1 非期民
    int MarketType = -1; // 0 鱼苗 .. 3 服务鱼
    QString DeptID;      // administrators only
};
