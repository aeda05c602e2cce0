#pragma once

#include <QStringList>
#include <QVariant>

// The coded columns of the CRM tables, shown and edited as text. A null value
// shows as empty text; a stored value outside the list shows as the list's
// fallback (empty, or 变色龙 for Trait, 非期民 for Property).
namespace CodedText {

enum class TCode
{
    Sex,         // true 男, false 女 (also OperSex)
    Property,    // 0 期民, other 非期民
    Trait,       // 0 孔雀, 1 考拉, 2 老虎, 3 猫头鹰, other 变色龙
    TradeMethod, // 0 短线, 1 波段, 2 趋势, 3 综合
    Mo,          // 0 已加, 1 未加, 2 空号 (QQ state)
    MarketType,  // 0 鱼苗, 1 小鱼, 2 大鱼, 3 服务鱼
    YesNo,       // true 是, false 否 (IfTrade, IfKestrovan, IfCapiManage, IfStock, ibteach)
};

QString ToText(TCode Code, const QVariant& Stored);
// What a typed or chosen text stores: unknown texts store the column's default
// (0, 4 for Trait, 1 for Property, 0 for flags). Flags store 1 or 0, never a
// bool, so they bind the same way on every engine.
QVariant FromText(TCode Code, const QString& Text);
// The items a list or radio group offers, in code order (flags: the true text
// first, 男 女 and 是 否).
QStringList Items(TCode Code);

} // namespace CodedText
