/*
 * Builds the main window's pop-up texts. It rewrites gift codes, picks a greeting from the
 * server's hour, and composes the welcome and presence HTML. It also decides which presence
 * changes pop up for which logged-in user types.
 */
#include "NoticeTexts.h"

#include "TMeInfo.h"
#include "UserTypes.h"

#include <QDateTime>
#include <QTime>

namespace MainNotices {

QString GiftRewrite(const QString& Content)
{
    // Example: "a>*X*<b" gives codeStart 1 and codeEnd 4, so head is "a>" and tail is "<b". The
    // result is "a>" + invitation + "<b", which keeps the angle brackets. Without ">*" the head is
    // empty; without "*<" the tail is the whole content.
    const qsizetype codeStart = Content.indexOf(QLatin1String(">*"));
    const qsizetype codeEnd = Content.indexOf(QLatin1String("*<"));
    const QString head = codeStart < 0 ? QString() : Content.left(codeStart + 1);
    const QString tail = codeEnd < 0 ? Content : Content.mid(codeEnd + 1);
    return head + QStringLiteral(" 来自百宝箱的一份礼物，欢迎订阅！ ") + tail;
}

// Hour 0 falls through to the last greeting, as does any value outside 1 to 18, such as 24 or -1.
QString GreetingForHour(int Hour)
{
    if (Hour >= 1 && Hour <= 6)
        return QStringLiteral("午夜好");
    if (Hour >= 7 && Hour <= 11)
        return QStringLiteral("早上好");
    if (Hour >= 12 && Hour <= 14)
        return QStringLiteral("中午好");
    if (Hour >= 15 && Hour <= 18)
        return QStringLiteral("下午好");
    return QStringLiteral("晚上好");
}

int ServerHour(const QString& SysTime)
{
    // Single-letter fields take one or two digits, as the server's clock may
    // leave out leading zeros.
    for (const QLatin1String format : {QLatin1String("yyyy-M-d H:m:s"), QLatin1String("yyyy-M-d H:m")}) {
        // The format with seconds is tried first. A time without seconds fails it and is read by
        // the second format.
        const QDateTime time = QDateTime::fromString(SysTime.trimmed(), format);
        if (time.isValid())
            return time.time().hour();
    }
    // When neither format reads the text, the local clock's hour is used.
    return QTime::currentTime().hour();
}

// The list is indented by its margin; a web engine indents lists by padding as
// well, so that is taken away or the last line no longer fits the pop-up.
QString WelcomeHtml(const TMeInfo& Me)
{
    // The string fields of Me are HTML-escaped; the two numbers need no escaping.
    return QStringLiteral("<ul style=\"line-height:22px;margin:5 5 0 0;font-size:12px;list-style-type:none;"
                          "margin-left:10px;padding-left:0;\">"
                          "<li>账号：%1</li>"
                          "<li>等级：%2</li>"
                          "<li>积分：%3 <a href=\"jifen=1\" target=\"_blank\">了解积分计划</a></li>"
                          "<li>青禾币：%4</li>"
                          "<li style=\"color:red;margin-top:10px;\">上次登录：%5</li>"
                          "</ul>")
        .arg(Me.UserId.toHtmlEscaped(), Me.Role.toHtmlEscaped(), QString::number(Me.Jifen),
             QString::number(Me.Money), Me.Logindate.toHtmlEscaped());
}

QString PresenceHtml(int UserType, const QString& UserID, const QString& NickName, bool IsOnline)
{
    // The ID and nickname are escaped. The first line names the contact's user type, the second
    // gives the ID and nickname, and the ending depends on IsOnline.
    return QStringLiteral("<div style=margin-top:10px;margin-bottom:10px;font-size:10pt;font-weight:bold;"
                          "color:#ff0000>【我的") +
           UserTypeName(UserType) +
           QStringLiteral("】</div><div style=font-size:10pt;font-weight:bold;color:#0000ff>【") +
           UserID.toHtmlEscaped() + QStringLiteral("】") + NickName.toHtmlEscaped() +
           (IsOnline ? QStringLiteral("上线了！</div>") : QStringLiteral("下线了！</div>"));
}

QString PresenceTitle(bool IsOnline)
{
    return IsOnline ? QStringLiteral("上线提醒") : QStringLiteral("下线提醒");
}

bool IsPresenceTitle(const QString& Title)
{
    // Compares with both titles, so a presence pop-up can be recognised from its title alone, as
    // THintNoticeHost does.
    return Title == PresenceTitle(true) || Title == PresenceTitle(false);
}

bool WantsPresencePopup(int LoggedInType, int ContactType, bool IsOnline)
{
    // Customers hear only of experts coming online. Staff hear of customers, experts and advisers
    // both coming and going. Advisers hear of customers both ways. Any other logged-in type hears
    // nothing, so IsOnline matters only for customers.
    switch (LoggedInType) {
    case UserTypeCustomer:
        return IsOnline && ContactType == UserTypeExpert;
    case UserTypeStaff:
        return ContactType == UserTypeCustomer || ContactType == UserTypeExpert ||
               ContactType == UserTypeAdviser;
    case UserTypeAdviser:
        return ContactType == UserTypeCustomer;
    default:
        return false;
    }
}

} // namespace MainNotices
