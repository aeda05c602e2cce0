#pragma once

#include <QString>

struct TMeInfo;

// Titles and contents of the main window's notice pop-ups. Values are escaped
// where they go into HTML; server notice HTML is passed on as it is.
namespace MainNotices {

// A gift from an expert's treasure box as it reaches a user outside the box: the
// code between the first ">*" and the first "*<" is replaced by the invitation.
QString GiftRewrite(const QString& Content);

// 1-6, 7-11, 12-14, 15-18, then 0 and 19-23 (or any other value).
QString GreetingForHour(int Hour);

// The hour of the server's "yyyy-MM-dd hh:mm[:ss]". A time that cannot be read
// gives the hour of the local clock, so the greeting still suits the day.
int ServerHour(const QString& SysTime);

// The welcome pop-up's list: account, level, points with the points-plan link,
// coins and the last login.
QString WelcomeHtml(const TMeInfo& Me);

QString PresenceHtml(int UserType, const QString& UserID, const QString& NickName, bool IsOnline);
QString PresenceTitle(bool IsOnline);
bool IsPresenceTitle(const QString& Title);

// Whether a user of LoggedInType hears of a contact of ContactType coming online
// (IsOnline) or going offline.
bool WantsPresencePopup(int LoggedInType, int ContactType, bool IsOnline);

} // namespace MainNotices
