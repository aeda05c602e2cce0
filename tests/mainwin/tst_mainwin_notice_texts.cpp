/*
 * Unit tests for the MainNotices text helpers. They run without a QApplication, because only
 * strings, numbers and TMeInfo values go in and out. Each test slot pairs with a _data slot whose
 * rows Qt Test feeds through QFETCH, and the slots share no state. The rows pin down the gift
 * rewrite of notice content, the greeting chosen for an hour, and the hour read from a server time
 * string. They also pin down which presence changes raise a pop-up and the exact HTML of presence
 * and welcome notices, including how user-supplied values are escaped.
 */
#include "NoticeTexts.h"
#include "TMeInfo.h"
#include "UserTypes.h"

#include <QTest>

#include <tuple>

using namespace MainNotices;

namespace {
// The replacement text has a blank at each end. Expected values are built by concatenation, so
// those blanks are part of every comparison.
const QString Gift = QStringLiteral(" 来自百宝箱的一份礼物，欢迎订阅！ ");
}

class TestNoticeTexts : public QObject
{
    Q_OBJECT

private slots:
    void giftRewrite_data();
    void giftRewrite();
    void greetingForHour_data();
    void greetingForHour();
    void serverHour_data();
    void serverHour();
    void unreadableServerTimeGivesAnHourOfTheDay_data();
    void unreadableServerTimeGivesAnHourOfTheDay();
    void presencePopup_data();
    void presencePopup();
    void presenceHtml_data();
    void presenceHtml();
    void welcomeHtml();
    void welcomeHtmlEscapesValues();
};

// The rows fix the rewrite rule. Keep the content up to and including the '>' of the first ">*",
// insert Gift, then keep everything from the '<' of the first "*<". For a code wrapped as
// "<b>*...*</b>", that leaves "<b>" + Gift + "</b>".
void TestNoticeTexts::giftRewrite_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");

    QTest::newRow("bold code between asterisks")
        << QStringLiteral("<b>*IF2406 多 3520*</b>") << QStringLiteral("<b>") + Gift + QStringLiteral("</b>");
    QTest::newRow("text around the code")
        << QStringLiteral("<p>今日:</p><span>*code*</span><p>end</p>")
        << QStringLiteral("<p>今日:</p><span>") + Gift + QStringLiteral("</span><p>end</p>");
    // Only the first pair of markers is replaced; the later "*b*" stays as it was.
    QTest::newRow("only the first markers count")
        << QStringLiteral("<b>*a*</b><i>*b*</i>")
        << QStringLiteral("<b>") + Gift + QStringLiteral("</b><i>*b*</i>");
    // In "<b>*</b>" one asterisk both closes ">*" and opens "*<", and the rewrite still finds both
    // markers.
    QTest::newRow("asterisk shared by both markers")
        << QStringLiteral("<b>*</b>") << QStringLiteral("<b>") + Gift + QStringLiteral("</b>");
    // Without ">*" no prefix is kept, and the result starts with Gift.
    QTest::newRow("no >*: nothing before")
        << QStringLiteral("code*</b>tail") << Gift + QStringLiteral("</b>tail");
    // Without "*<" the whole original content follows Gift, so "<b>" appears twice in the result.
    QTest::newRow("no *<: all of the content after")
        << QStringLiteral("<b>*code") << QStringLiteral("<b>") + Gift + QStringLiteral("<b>*code");
    // With neither marker the result is Gift followed by the content; an empty content gives Gift
    // alone.
    QTest::newRow("neither") << QStringLiteral("普通通知") << Gift + QStringLiteral("普通通知");
    QTest::newRow("empty") << QString() << Gift;
}

void TestNoticeTexts::giftRewrite()
{
    QFETCH(QString, content);
    QFETCH(QString, expected);
    QCOMPARE(GiftRewrite(content), expected);
}

// The table marks each boundary: 0 is night, 1–6 midnight, 7–11 morning, 12–14 noon, 15–18
// afternoon and 19–23 night again. The out-of-range hours -1 and 24 also get night.
void TestNoticeTexts::greetingForHour_data()
{
    QTest::addColumn<int>("hour");
    QTest::addColumn<QString>("greeting");

    const QString night = QStringLiteral("晚上好");
    const QString midnight = QStringLiteral("午夜好");
    const QString morning = QStringLiteral("早上好");
    const QString noon = QStringLiteral("中午好");
    const QString afternoon = QStringLiteral("下午好");
    const QList<QPair<int, QString>> cases{
        {0, night},      {1, midnight},   {6, midnight}, {7, morning}, {11, morning}, {12, noon},  {14, noon},
        {15, afternoon}, {18, afternoon}, {19, night},   {23, night},  {-1, night},   {24, night},
    };
    // Rows are named by the hour alone, so a failing row reads for example "24".
    for (const auto& [hour, greeting] : cases)
        QTest::addRow("%d", hour) << hour << greeting;
}

void TestNoticeTexts::greetingForHour()
{
    QFETCH(int, hour);
    QFETCH(QString, greeting);
    QCOMPARE(GreetingForHour(hour), greeting);
}

// Accepted forms are a date with or without seconds, fields without leading zeros, and blanks
// around the text. Only the hour, 0 to 23, is returned.
void TestNoticeTexts::serverHour_data()
{
    QTest::addColumn<QString>("sysTime");
    QTest::addColumn<int>("hour");

    QTest::newRow("with seconds") << QStringLiteral("2024-03-05 14:07:09") << 14;
    QTest::newRow("without seconds") << QStringLiteral("2024-03-05 07:30") << 7;
    QTest::newRow("midnight") << QStringLiteral("2024-03-05 00:00:00") << 0;
    QTest::newRow("last hour") << QStringLiteral("2024-12-31 23:59:59") << 23;
    QTest::newRow("no leading zeros") << QStringLiteral("2024-3-5 9:05:00") << 9;
    QTest::newRow("blanks around") << QStringLiteral(" 2024-03-05 18:00:00 ") << 18;
}

void TestNoticeTexts::serverHour()
{
    QFETCH(QString, sysTime);
    QFETCH(int, hour);
    QCOMPARE(ServerHour(sysTime), hour);
}

// Each row gives no usable hour for a different reason: nothing at all, words, hour 25, 30
// February, or '/' as the date separator.
void TestNoticeTexts::unreadableServerTimeGivesAnHourOfTheDay_data()
{
    QTest::addColumn<QString>("sysTime");

    QTest::newRow("empty") << QString();
    QTest::newRow("words") << QStringLiteral("昨天下午");
    QTest::newRow("no such hour") << QStringLiteral("2024-03-05 25:00:00");
    QTest::newRow("no such day") << QStringLiteral("2024-02-30 10:00:00");
    QTest::newRow("slashes") << QStringLiteral("2024/03/05 10:00:00");
}

// The local clock stands in: whatever it says, the greeting needs 0 to 23.
void TestNoticeTexts::unreadableServerTimeGivesAnHourOfTheDay()
{
    QFETCH(QString, sysTime);
    // No exact value can be expected, since the fallback depends on when the test runs. Only the
    // 0–23 range is checked, and the value is printed on failure.
    const int hour = ServerHour(sysTime);
    QVERIFY2(hour >= 0 && hour <= 23, qPrintable(QString::number(hour)));
}

// Builds the full cross product: 7 logged-in types × 7 contact types × online/offline = 98 rows,
// including the raw values 0 and 7 beside the named constants. A row expects a pop-up only when
// its exact triple is in wanted. So a customer hears only of an expert going online, staff hear of
// customers, experts and advisers both ways, and an adviser hears of customers both ways.
void TestNoticeTexts::presencePopup_data()
{
    QTest::addColumn<int>("loggedIn");
    QTest::addColumn<int>("contact");
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("wanted");

    // Everything not listed here gets no pop-up.
    const QList<std::tuple<int, int, bool>> wanted{
        {UserTypeCustomer, UserTypeExpert, true},   {UserTypeStaff, UserTypeCustomer, true},
        {UserTypeStaff, UserTypeCustomer, false},   {UserTypeStaff, UserTypeExpert, true},
        {UserTypeStaff, UserTypeExpert, false},     {UserTypeStaff, UserTypeAdviser, true},
        {UserTypeStaff, UserTypeAdviser, false},    {UserTypeAdviser, UserTypeCustomer, true},
        {UserTypeAdviser, UserTypeCustomer, false},
    };
    const QList<int> types{
        UserTypeCustomer, UserTypeExpert, UserTypeStaff, UserTypeAdviser, UserTypeAdmin, 0, 7};
    for (const int loggedIn : types) {
        for (const int contact : types) {
            for (const bool online : {true, false}) {
                // Row names read "<loggedIn> sees <contact> online" or "... offline", with the
                // numeric type values.
                QTest::addRow("%d sees %d %s", loggedIn, contact, online ? "online" : "offline")
                    << loggedIn << contact << online << wanted.contains({loggedIn, contact, online});
            }
        }
    }
}

void TestNoticeTexts::presencePopup()
{
    QFETCH(int, loggedIn);
    QFETCH(int, contact);
    QFETCH(bool, online);
    QFETCH(bool, wanted);
    QCOMPARE(WantsPresencePopup(loggedIn, contact, online), wanted);
}

// The expected HTML is head, then the contact type's label (for types 2, 1 and 4 here), then
// middle, then "userId】nickName" with the online or offline ending.
void TestNoticeTexts::presenceHtml_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("nickName");
    QTest::addColumn<bool>("online");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("html");

    const QString head = QStringLiteral("<div style=margin-top:10px;margin-bottom:10px;font-size:10pt;"
                                        "font-weight:bold;color:#ff0000>【我的");
    const QString middle =
        QStringLiteral("】</div><div style=font-size:10pt;font-weight:bold;color:#0000ff>【");
    QTest::newRow("expert online") << 2 << QStringLiteral("zj01") << QStringLiteral("王老师") << true
                                   << QStringLiteral("上线提醒")
                                   << head + QStringLiteral("专家") + middle +
                                          QStringLiteral("zj01】王老师上线了！</div>");
    QTest::newRow("customer offline")
        << 1 << QStringLiteral("kh9") << QStringLiteral("小李") << false << QStringLiteral("下线提醒")
        << head + QStringLiteral("客户") + middle + QStringLiteral("kh9】小李下线了！</div>");
    // Markup in both the id and the name must come out with <, >, & and " written as entities, so
    // no user text becomes a tag.
    QTest::newRow("markup in id and name")
        << 4 << QStringLiteral("a<b>") << QStringLiteral("<img src=x onerror=alert(1)>&\"") << true
        << QStringLiteral("上线提醒")
        << head + QStringLiteral("财富顾问") + middle +
               QStringLiteral("a&lt;b&gt;】&lt;img src=x onerror=alert(1)&gt;&amp;&quot;上线了！</div>");
}

// Besides the HTML, the title must match the online flag, and IsPresenceTitle must recognise it
// again.
void TestNoticeTexts::presenceHtml()
{
    QFETCH(int, type);
    QFETCH(QString, userId);
    QFETCH(QString, nickName);
    QFETCH(bool, online);
    QFETCH(QString, title);
    QFETCH(QString, html);
    QCOMPARE(PresenceHtml(type, userId, nickName, online), html);
    QCOMPARE(PresenceTitle(online), title);
    QVERIFY(IsPresenceTitle(title));
}

// Pins the whole welcome list: field order, inline styles, the numbers printed in decimal, and the
// one built-in link with href "jifen=1".
void TestNoticeTexts::welcomeHtml()
{
    TMeInfo me;
    me.UserId = QStringLiteral("kh001");
    me.Role = QStringLiteral("黄金会员");
    me.Jifen = 1250;
    me.Money = 36;
    me.Logindate = QStringLiteral("2024-03-04 20:11:05");
    QCOMPARE(WelcomeHtml(me),
             QStringLiteral("<ul style=\"line-height:22px;margin:5 5 0 0;font-size:12px;list-style-type:none;"
                            "margin-left:10px;padding-left:0;\">"
                            "<li>账号：kh001</li>"
                            "<li>等级：黄金会员</li>"
                            "<li>积分：1250 <a href=\"jifen=1\" target=\"_blank\">了解积分计划</a></li>"
                            "<li>青禾币：36</li>"
                            "<li style=\"color:red;margin-top:10px;\">上次登录：2024-03-04 20:11:05</li>"
                            "</ul>"));
}

// The id, role and login date must be escaped; Jifen and Money keep TMeInfo's defaults here.
void TestNoticeTexts::welcomeHtmlEscapesValues()
{
    TMeInfo me;
    me.UserId = QStringLiteral("<script>x</script>");
    me.Role = QStringLiteral("\"><a href=evil>");
    me.Logindate = QStringLiteral("a&b");
    const QString html = WelcomeHtml(me);
    QVERIFY(html.contains(QStringLiteral("账号：&lt;script&gt;x&lt;/script&gt;</li>")));
    QVERIFY(html.contains(QStringLiteral("等级：&quot;&gt;&lt;a href=evil&gt;</li>")));
    QVERIFY(html.contains(QStringLiteral("上次登录：a&amp;b</li>")));
    // Exactly one "<a " remains, the built-in link, because the anchor injected through Role was
    // escaped.
    QCOMPARE(html.count(QLatin1String("<a ")), 1);
}

// No QApplication is created, since none of these helpers needs one.
QTEST_APPLESS_MAIN(TestNoticeTexts)
#include "tst_mainwin_notice_texts.moc"
