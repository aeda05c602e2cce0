/*
 * Translates the coded CRM columns between stored values and display texts, all driven by the list
 * Names returns, where a text's position is its code. Flags (Sex, YesNo) are read as booleans with
 * the first text meaning true, and are written as 1 or 0. Other codes map an index to its text,
 * and values or texts outside the list fall back per column through Fallback and DefaultCode.
 */
#include "CodedText.h"

namespace {

using CodedText::TCode;

bool IsFlag(TCode Code)
{
    return Code == TCode::Sex || Code == TCode::YesNo;
}

// The texts of the codes 0, 1, 2 ... (flags: true first).
QStringList Names(TCode Code)
{
    // Each TCode is listed here, so the empty list at the end is reached only by a value outside
    // the enumerators; ToText then gives empty text and FromText stores 0.
    switch (Code) {
    case TCode::Sex:
        return {QStringLiteral("男"), QStringLiteral("女")};
    case TCode::YesNo:
        return {QStringLiteral("是"), QStringLiteral("否")};
    case TCode::Property:
        return {QStringLiteral("期民"), QStringLiteral("非期民")};
    case TCode::Trait:
        return {QStringLiteral("孔雀"), QStringLiteral("考拉"), QStringLiteral("老虎"),
                QStringLiteral("猫头鹰"), QStringLiteral("变色龙")};
    case TCode::TradeMethod:
        return {QStringLiteral("短线"), QStringLiteral("波段"), QStringLiteral("趋势"),
                QStringLiteral("综合")};
    case TCode::Mo:
        return {QStringLiteral("已加"), QStringLiteral("未加"), QStringLiteral("空号")};
    case TCode::MarketType:
        return {QStringLiteral("鱼苗"), QStringLiteral("小鱼"), QStringLiteral("大鱼"),
                QStringLiteral("服务鱼")};
    }
    return {};
}

// The text of a stored value outside the list.
QString Fallback(TCode Code)
{
    switch (Code) {
    case TCode::Property:
        return QStringLiteral("非期民");
    case TCode::Trait:
        return QStringLiteral("变色龙");
    default:
        return QString();
    }
}

// What an empty or unknown text stores.
int DefaultCode(TCode Code, bool TextIsEmpty)
{
    switch (Code) {
    case TCode::Property:
        // For Property, an empty text stores 0 and shows as 期民, while an unknown text such as
        // "abc" stores 1 and shows as 非期民; Trait works the same way with 4, which Fallback shows
        // as 变色龙.
        return TextIsEmpty ? 0 : 1;
    case TCode::Trait:
        return TextIsEmpty ? 0 : 4;
    default:
        return 0;
    }
}

} // namespace

namespace CodedText {

QString ToText(TCode Code, const QVariant& Stored)
{
    if (Stored.isNull())
        return QString();
    const QStringList names = Names(Code);
    if (IsFlag(Code))
        return Stored.toBool() ? names.at(0) : names.at(1);
    bool isNumber = false;
    const int value = Stored.toInt(&isNumber);
    // Trait stored as 7 shows 变色龙; Mo stored as 5, or any non-numeric value, shows empty text.
    if (!isNumber || value < 0 || value >= names.size())
        return Fallback(Code);
    return names.at(value);
}

QVariant FromText(TCode Code, const QString& Text)
{
    const QStringList names = Names(Code);
    if (IsFlag(Code))
        return Text == names.at(0) ? 1 : 0;
    const int index = names.indexOf(Text);
    return index >= 0 ? index : DefaultCode(Code, Text.isEmpty());
}

QStringList Items(TCode Code)
{
    return Names(Code);
}

} // namespace CodedText
