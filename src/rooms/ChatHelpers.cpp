/*
 * Splits "|"-separated lists for membership tests, converts between bool and the words "是" and
 * "否", names weekdays and makes GUID text. Both list tests go through Entries, which splits on "|"
 * and on every character up to the blank and drops empty pieces. They differ in their handling of
 * case, and in IsInMemberList stripping the outer separators first.
 */
#include "ChatHelpers.h"

#include <QUuid>

namespace Chat {

// Entries of a "|"-separated list; blanks and control characters separate too,
// and empty entries are no entries (an empty ID is nobody).
static QList<QStringView> Entries(QStringView List)
{
    QList<QStringView> entries;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= List.size(); ++i) {
        // At i == List.size() the last piece is flushed as well, so "|a||b " gives "a" and "b".
        if (i < List.size() && List.at(i) != u'|' && List.at(i).unicode() > u' ')
            continue;
        if (i > start)
            entries.append(List.mid(start, i - start));
        start = i + 1;
    }
    return entries;
}

bool IsInList(const QString& List, const QString& Item)
{
    for (QStringView entry : Entries(List)) {
        if (entry.compare(Item, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

bool IsInMemberList(const QString& Item, const QString& List)
{
    // The first character is dropped whatever it is, so List has to start with "|" as in
    // "|u1|u2|".
    QStringView members = QStringView(List).mid(1);
    if (members.endsWith(u'|'))
        members.chop(1);
    for (QStringView entry : Entries(members)) {
        if (entry == Item)
            return true;
    }
    return false;
}

QString BoolToYesNo(bool Value)
{
    return Value ? QStringLiteral("是") : QStringLiteral("否");
}

bool YesNoToBool(const QString& Text)
{
    return Text == QStringLiteral("是");
}

QString WeekdayName(int DaysFromToday, const QDate& Today)
{
    // Index 0 is Sunday, so dayOfWeek() % 7 maps 7 to 0 and keeps Monday at 1; an invalid date
    // gives dayOfWeek() 0 and so "星期日".
    static const QString names[] = {QStringLiteral("星期日"), QStringLiteral("星期一"),
                                    QStringLiteral("星期二"), QStringLiteral("星期三"),
                                    QStringLiteral("星期四"), QStringLiteral("星期五"),
                                    QStringLiteral("星期六")};
    // dayOfWeek() counts Monday as 1 and Sunday as 7.
    return names[Today.addDays(DaysFromToday).dayOfWeek() % 7];
}

QString NewGuidText()
{
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

} // namespace Chat
