#pragma once

#include <QString>

// Member lists of rooms (assistants, blacklist) are user IDs each followed by
// "|", the whole starting with "|": "|u1|u2|". IDs compare without regard to case.
bool IsInMemberList(const QString& userId, const QString& memberList);

// The list with the user's entry added (unchanged when already there), always
// in the "|u1|u2|" form.
QString AddToMemberList(const QString& memberList, const QString& userId);
