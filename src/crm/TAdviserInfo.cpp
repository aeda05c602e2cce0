/*
 * Formats the adviser line of a customer record from its grade, adviser name and ID, and fund
 * amount.
 */
#include "TAdviserInfo.h"

QString TAdviserInfo::GradeText(int MarketType)
{
    switch (MarketType) {
    case 0:
        return QStringLiteral("鱼苗");
    case 1:
        return QStringLiteral("小鱼");
    case 2:
        return QStringLiteral("大鱼");
    case 3:
        return QStringLiteral("服务鱼");
    default:
        return QString();
    }
}

QString TAdviserInfo::MessageText() const
{
    // An unknown grade leaves empty brackets "【】", and Moneys is printed as a plain integer.
    return QStringLiteral("市场类型：【") + GradeText(MarketType) + QStringLiteral("】  财富顾问：") +
           OperName + QStringLiteral("【") + BOperID + QStringLiteral("】") + QStringLiteral("  资金量") +
           QStringLiteral("【") + QString::number(Moneys) + QStringLiteral("】");
}
