/*
 * Tests and extends the pipe-delimited member lists. Both functions give the list a leading '|'
 * before matching and search for "|id|", so only whole IDs match: "u1" is not found in "|u12|".
 */
#include "MemberList.h"

bool IsInMemberList(const QString& userId, const QString& memberList)
{
    // An empty ID is never reported as a member.
    if (userId.isEmpty())
        return false;
    const QString entry = QLatin1Char('|') + userId + QLatin1Char('|');
    QString list = memberList;
    // For example, "u1|u2|" is searched as "|u1|u2|".
    if (!list.startsWith(QLatin1Char('|')))
        list.prepend(QLatin1Char('|'));
    return list.contains(entry, Qt::CaseInsensitive);
}

QString AddToMemberList(const QString& memberList, const QString& userId)
{
    // An empty list starts as "|". Adding "u1" gives "|u1|", and then adding "u2" gives "|u1|u2|".
    // A list that already holds the ID, in any case, comes back only with the delimiters
    // normalised.
    QString list = memberList.isEmpty() ? QStringLiteral("|") : memberList;
    if (!list.startsWith(QLatin1Char('|')))
        list.prepend(QLatin1Char('|'));
    if (!list.endsWith(QLatin1Char('|')))
        list.append(QLatin1Char('|'));
    if (!IsInMemberList(userId, list))
        list += userId + QLatin1Char('|');
    return list;
}
