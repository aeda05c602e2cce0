/*
 * Checks the exact HTML fragments that chat display is built from. These are message and history
 * headers whose colour, bold and bracketing depend on the user type, and a content block styled
 * from a font given as JSON. Also covered are picture-tag links, notices, warnings and system
 * messages, and the two outputs of PrepareIncomingContent. The shared constants supply a host, a
 * font as JSON, the CSS that font produces, and two 32-hex-digit picture names. ContentDiv
 * rebuilds the content wrapper so that expected strings stay short. Since every expected string is
 * compared whole, any change to spacing, attribute order or quoting in the generators must be
 * matched here.
 */
#include "ChatFragments.h"
#include "ChatText.h"

#include <QTest>

using namespace Chat;

namespace {
const QString Host = QStringLiteral("http://web.kv.test");
// Font as JSON; its color 255 appears as #FF0000 in Style, so the lowest byte of the number is
// taken as red.
const QString FontText = QStringLiteral(R"({"name":"宋体","size":12,"color":255,"bold":true})");
// The CSS that MessageHtml derives from FontText: bold true adds font-weight:bold, and
// text-decoration: is left empty because no underline is set.
const QString Style =
    QStringLiteral(";font-family:宋体;color:#FF0000;font-size:12pt;font-weight:bold;text-decoration:");
// Two fixed 32-hex-digit strings used as picture names; ImageTag wraps one into the tag form the
// generators search for.
const QString Md5A = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString Md5B = QStringLiteral("fedcba9876543210fedcba9876543210");

// Expected wrapper around message content, with the font style spliced into the outer DIV; by
// default it uses the FontText style.
QString ContentDiv(const QString& content, const QString& style = Style)
{
    return QStringLiteral(
               "<DIV style=\"line-height:100%;padding-left:10px; padding-bottom:0px;padding-top:2px;") +
           style + QStringLiteral("\"><span style=\"line-height:130%;\">") + content +
           QStringLiteral("</span></DIV>");
}
} // namespace

// Qt Test fixture whose data slots build expected HTML and whose test slots compare it with the
// generators' output.
class TestChatFragments : public QObject
{
    Q_OBJECT

private slots:
    void messageHeaders_data();
    void messageHeaders();
    void messageWithoutUsableFont();
    void namesAreText();
    void firstPictureLink_data();
    void firstPictureLink();
    void otherFragments_data();
    void otherFragments();
    void systemMessageMarker();
    void prepareIncomingContent();
    void prepareIncomingContentWithoutPictures_data();
    void prepareIncomingContentWithoutPictures();
    void prepareIncomingContentWithHostileNames();
};

// Types 2, 4, 3, 99 and 1 get a bold header with the name in 【】 and a colour per type, and only
// type 2 adds a label after the name. Any other type, such as 7 or 0, gets a plain header with
// 10px padding and no brackets.
void TestChatFragments::messageHeaders_data()
{
    QTest::addColumn<int>("userType");
    QTest::addColumn<QString>("header");
    const QString bold = QStringLiteral("<DIV style=\"padding-bottom:0px; padding-left:5px; padding-top:6px;"
                                        "font-size:10pt;font-weight:bold;color:");
    const QString date = QStringLiteral("2012-05-01 10:00:00</DIV>");
    QTest::newRow("expert") << 2 << bold + QStringLiteral("#0000ff\">【王】专家&nbsp;&nbsp;") + date;
    QTest::newRow("wealth adviser") << 4 << bold + QStringLiteral("#ff0000\">【王】&nbsp;&nbsp;") + date;
    QTest::newRow("service staff") << 3 << bold + QStringLiteral("black\">【王】&nbsp;&nbsp;") + date;
    QTest::newRow("administrator") << 99 << bold + QStringLiteral("black\">【王】&nbsp;&nbsp;") + date;
    QTest::newRow("customer") << 1 << bold + QStringLiteral("#B06704\">【王】&nbsp;&nbsp;") + date;
    const QString plain =
        QStringLiteral("<DIV style=\"padding-bottom:0px; padding-left:10px; padding-top:6px;"
                       "font-size:10pt;color:#000000\">王&nbsp;&nbsp;") +
        date;
    QTest::newRow("unknown type") << 7 << plain;
    QTest::newRow("type 0") << 0 << plain;
}

void TestChatFragments::messageHeaders()
{
    QFETCH(int, userType);
    QFETCH(QString, header);
    // The fragment is the header followed by the content block; "hi" holds no tags, so it is
    // copied as it is.
    QCOMPARE(MessageHtml(userType, QStringLiteral("王"), QStringLiteral("2012-05-01 10:00:00"),
                         QStringLiteral("hi"), FontText, Host),
             header + ContentDiv(QStringLiteral("hi")));
}

void TestChatFragments::namesAreText()
{
    // A nickname is another user's plain text: it never becomes markup.
    const QString hostile = QStringLiteral("<img src=x onerror=alert(1)>王");
    // The date goes through the same escaping as the name, so "<b>d</b>" comes out as
    // &lt;b&gt;d&lt;/b&gt;.
    const QString message =
        MessageHtml(1, hostile, QStringLiteral("<b>d</b>"), QStringLiteral("hi"), FontText, Host);
    QVERIFY(message.contains(
        QStringLiteral("【&lt;img src=x onerror=alert(1)&gt;王】&nbsp;&nbsp;&lt;b&gt;d&lt;/b&gt;")));
    // No raw "<img" may remain anywhere in the message.
    QVERIFY(!message.contains(QLatin1String("<img")));
    // HistoryHtml takes name, content, font and then date, which is not the argument order of
    // MessageHtml.
    const QString history = HistoryHtml(hostile, QStringLiteral("hi"), FontText, QStringLiteral("d"));
    QVERIFY(history.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;王&nbsp;&nbsp;d</DIV>")));
}

// When the font text is not JSON, the style falls back to the same face as FontText in black at
// 12pt, without bold.
void TestChatFragments::messageWithoutUsableFont()
{
    const QString html = MessageHtml(1, QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("hi"),
                                     QStringLiteral("not a font"), Host);
    QVERIFY(html.endsWith(
        ContentDiv(QStringLiteral("hi"),
                   QStringLiteral(";font-family:宋体;color:#000000;font-size:12pt;text-decoration:"))));
}

// Only the first matching picture tag in message content becomes a clickable link; later tags stay
// as tag text.
void TestChatFragments::firstPictureLink_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");
    // The expected link for Md5A: an unquoted href and src that both point at Host followed by
    // /chat/images/<name>.jpg.
    const QString linkA = QStringLiteral("<a href=") + Host + QStringLiteral("/chat/images/") + Md5A +
                          QStringLiteral(".jpg target=_blank><img border=0 src=") + Host +
                          QStringLiteral("/chat/images/") + Md5A + QStringLiteral(".jpg></img></a>");
    const QString tagA = ImageTag(Md5A);
    const QString tagB = ImageTag(Md5B);
    QTest::newRow("only the first of two") << u'x' + tagA + u'y' + tagB << u'x' + linkA + u'y' + tagB;
    QTest::newRow("at the very end") << tagA << linkA;
    // The link's attributes are unquoted: text after "[img:" that is no MD5 name stays text.
    const QString forged = QStringLiteral("[img:x onerror=alert(1) aaaaaaaaaaaaaa]");
    // The forged tag is passed over because its text is no 32-hex name, and the real tag after it
    // is still linked.
    QTest::newRow("forged tag before a real one") << forged + tagA << forged + linkA;
    // A tag cut to 30 characters does not match and is left unchanged.
    QTest::newRow("tag cut short") << tagA.left(30) << tagA.left(30);
    // An upper-cased tag is not matched either, so the search only finds the lower-case form.
    QTest::newRow("searched in lower case only") << tagA.toUpper() << tagA.toUpper();
}

void TestChatFragments::firstPictureLink()
{
    QFETCH(QString, content);
    QFETCH(QString, expected);
    // Type 2 only fixes the header; the assertion looks at the trailing content block.
    const QString html = MessageHtml(2, QStringLiteral("王"), QStringLiteral("d"), content, FontText, Host);
    QVERIFY2(html.endsWith(ContentDiv(expected)), qPrintable(html));
}

void TestChatFragments::otherFragments_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    // Color 0x0080FF appears below as #FF8000, since the bytes are read lowest first: red FF,
    // green 80, blue 00. Underline true fills text-decoration with " underline ".
    TFontSetting font;
    font.Name = QStringLiteral("Arial");
    font.Size = 9;
    font.Color = 0x0080FF;
    font.Underline = true;
    const QString style =
        QStringLiteral(";font-family:Arial;color:#FF8000;font-size:9pt;text-decoration: underline ");

    // History headers are not bold and have no brackets.
    QTest::newRow("history")
        << HistoryHtml(QStringLiteral("张三"), QStringLiteral("hi"), FontText,
                       QStringLiteral("2012-05-01 10:00:00"))
        << QStringLiteral("<DIV style=\"padding-bottom:0px; padding-left:5px; padding-top:6px;"
                          "font-size:10pt;color:#000000\">张三&nbsp;&nbsp;2012-05-01 10:00:00</DIV>") +
               ContentDiv(QStringLiteral("hi"));
    // HistoryHtml leaves picture tags as tags, and an empty date leaves only the two non-breaking
    // spaces.
    QTest::newRow("history keeps picture tags")
        << HistoryHtml(QStringLiteral("a"), ImageTag(Md5A), FontText, QString())
        << QStringLiteral("<DIV style=\"padding-bottom:0px; padding-left:5px; "
                          "padding-top:6px;font-size:10pt;color:#000000\">a&nbsp;&nbsp;</DIV>") +
               ContentDiv(ImageTag(Md5A));
    QTest::newRow("warning") << WarningHtml(QStringLiteral("注意"))
                             << QStringLiteral(
                                    "<DIV style=\"padding-bottom:2px; padding-top:2px;font-size:11pt;"
                                    "color:#ff0000\">注意</DIV>");
    // Notice text is escaped, spaces become &nbsp;, and one space is appended before the closing
    // tag.
    QTest::newRow("room notice") << RoomNoticeHtml(QStringLiteral("a b <c>"), font)
                                 << QStringLiteral("<DIV style=\"line-height:20px;padding:5px 5px 5px 5px;") +
                                        style + QStringLiteral("\">a&nbsp;b&nbsp;&lt;c&gt; </DIV>");
    // NoticeHtml also turns an http address into a blue link that opens in a new window.
    QTest::newRow("notice with a link")
        << NoticeHtml(QStringLiteral("see http://a.cn"), font)
        << QStringLiteral("<DIV style=\"line-height:150%;padding:5px 0px 5px 5px;") + style +
               QStringLiteral("\">see&nbsp;<a href=\"http://a.cn\" target=\"_blank\"><font color=\"#0000ff\">"
                              "http://a.cn</font></a> </DIV>");
    // ImageLinkHtml uses the name in the href and as the img id, the given src as the shown image,
    // and an onerror fallback image.
    QTest::newRow("picture link") << ImageLinkHtml(Md5A, QStringLiteral("/k/images/WaitImg.gif"), Host)
                                  << QStringLiteral("<a href=\"") + Host + QStringLiteral("/chat/images/") +
                                         Md5A + QStringLiteral(".jpg\" target=_blank><img id=\"") + Md5A +
                                         QStringLiteral("\" border=\"0\" src=\"/k/images/WaitImg.gif\" "
                                                        "onerror=\"this.src=&quot;errorimg.gif&quot;\"></a>");
    // Quotes in the name and the & in the src are written as entities so they cannot end the
    // quoted attribute values.
    QTest::newRow("picture link, hostile name")
        << ImageLinkHtml(QStringLiteral("x\" onload=\"y"), QStringLiteral("a&b"), Host)
        << QStringLiteral("<a href=\"") + Host +
               QStringLiteral(
                   "/chat/images/x&quot; onload=&quot;y.jpg\" target=_blank><img id=\"x&quot; "
                   "onload=&quot;y\" "
                   "border=\"0\" src=\"a&amp;b\" onerror=\"this.src=&quot;errorimg.gif&quot;\"></a>");
}

void TestChatFragments::otherFragments()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(html, expected);
}

// The title is followed by two non-breaking spaces and the body, and each "(*#?$*)" marker in the
// body is replaced by the title again.
void TestChatFragments::systemMessageMarker()
{
    const QString title = QStringLiteral("【系统消息】");
    const QString head = QStringLiteral("<DIV style=\"padding:10px;font-size:14px;color:#ff0000\">");
    QCOMPARE(SystemMessageHtml(title, QStringLiteral("x")),
             head + title + QStringLiteral("&nbsp;&nbsp;x</DIV>"));
    QCOMPARE(SystemMessageHtml(title, QStringLiteral("a(*#?$*)b")),
             head + title + QStringLiteral("&nbsp;&nbsp;a") + title + QStringLiteral("b</DIV>"));
}

// PrepareIncomingContent returns two forms: Display, with every listed picture pointing at the
// waiting image, and Stored, pointing at ImageWebRoot plus the listed file name.
void TestChatFragments::prepareIncomingContent()
{
    TChatSite site;
    site.WebHost = Host;
    site.ImageWebRoot = QStringLiteral("http://img.kv.test/up/");
    site.FacePath = QStringLiteral("/k/face/");
    site.WaitImgFile = QStringLiteral("/k/images/WaitImg.gif");
    const QString imgData = QStringLiteral(R"({"imagelist":[{"filename":")") + Md5A +
                            QStringLiteral(R"(.jpg"},{"filename":")") + Md5B + QStringLiteral(R"(.jpg"}]})");
    const QString content = QStringLiteral("[face:01.gif]") + ImageTag(Md5A) + QStringLiteral(" and ") +
                            ImageTag(Md5B).toUpper() + ImageTag(Md5A);

    const TIncomingContent result = PrepareIncomingContent(content, imgData, site);

    // Face tags become a 24 by 24 image under FacePath, and the expected src shows the extension
    // written as ".Gif".
    const QString face =
        QStringLiteral("<img border=\"0\" src=\"/k/face/01.Gif\" width=\"24\" height=\"24\">");
    const auto waiting = [&](const QString& md5) { return ImageLinkHtml(md5, site.WaitImgFile, Host); };
    const auto final = [&](const QString& md5) {
        return ImageLinkHtml(md5, site.ImageWebRoot + md5 + QStringLiteral(".jpg"), Host);
    };
    // Every tag whose name is listed is replaced, including the upper-cased Md5B tag and the
    // repeated Md5A, so this matching is neither first-only nor lower-case-only as in MessageHtml.
    QCOMPARE(result.Display, face + waiting(Md5A) + QStringLiteral(" and ") + waiting(Md5B) + waiting(Md5A));
    QCOMPARE(result.Stored, face + final(Md5A) + QStringLiteral(" and ") + final(Md5B) + final(Md5A));
}

// Rows where imgData gives no usable picture list: empty, blank, not JSON, no imagelist member, or
// a list of texts rather than objects.
void TestChatFragments::prepareIncomingContentWithoutPictures_data()
{
    QTest::addColumn<QString>("imgData");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("  \r\n");
    QTest::newRow("not JSON") << QStringLiteral("{imagelist");
    QTest::newRow("no list") << QStringLiteral(R"({"x":1})");
    QTest::newRow("list of texts") << QStringLiteral(R"({"imagelist":["a.jpg"]})");
}

void TestChatFragments::prepareIncomingContentWithoutPictures()
{
    QFETCH(QString, imgData);
    TChatSite site;
    site.FacePath = QStringLiteral("/k/face/");
    const QString content = QStringLiteral("[face:02.gif]") + ImageTag(Md5A);
    const TIncomingContent result = PrepareIncomingContent(content, imgData, site);
    // Without a list, both outputs equal the content with only the face tags replaced, and the
    // picture tag is left as a tag.
    const QString expected = ReplaceFaceTags(content, site.FacePath);
    QCOMPARE(result.Display, expected);
    QCOMPARE(result.Stored, expected);
}

// A file name that holds another listed picture's tag must not have that tag
// replaced inside its own attribute (which would open markup inside a quote).
void TestChatFragments::prepareIncomingContentWithHostileNames()
{
    TChatSite site;
    site.WebHost = Host;
    site.ImageWebRoot = QStringLiteral("http://img/");
    const QString imgData =
        QStringLiteral(R"({"imagelist":[{"filename":"aaaa.x[img:bbbb]"},{"filename":"bbbb.jpg"}]})");
    // Only the aaaa tag appears in the content. Its src is ImageWebRoot plus the whole listed file
    // name, which keeps the embedded bbbb tag text as literal characters.
    const TIncomingContent result = PrepareIncomingContent(ImageTag(QStringLiteral("aaaa")), imgData, site);
    QCOMPARE(result.Stored,
             ImageLinkHtml(QStringLiteral("aaaa"), QStringLiteral("http://img/aaaa.x[img:bbbb]"), Host));
}

QTEST_APPLESS_MAIN(TestChatFragments)
#include "tst_chat_fragments.moc"
