#pragma once

#include <QDate>
#include <QString>

// Small helpers the chat, talk and room windows share.
namespace Chat {

// Item is one of the entries of List ("|"- or blank-separated), compared without regard to case.
bool IsInList(const QString& List, const QString& Item);
// The client's test of a room member list ("|u1|u2|"): the ID must match exactly,
// case included. Unlike ::IsInMemberList of the protocol library (the server's
// rights check, which ignores case), so a difference in case shows the user as
// no member on the client.
bool IsInMemberList(const QString& Item, const QString& List);

// "是" / "否".
QString BoolToYesNo(bool Value);
// True only for exactly "是".
bool YesNoToBool(const QString& Text);
// "星期日" to "星期六" for Today plus DaysFromToday (negative: days back).
QString WeekdayName(int DaysFromToday, const QDate& Today = QDate::currentDate());

// A fresh GUID as "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}".
QString NewGuidText();

} // namespace Chat
