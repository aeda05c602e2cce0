/*
 * Tests, with Qt Test, the Chat text functions that turn user input and stored settings into HTML.
 * They cover chat text escaping with optional links, colour conversion, face and image tags, fonts
 * stored as JSON, the CSS style built from a font, and replacing face tags with image elements.
 * Each data-driven slot pairs a _data method, which adds named rows, with a test method that
 * fetches them by column name and compares the result of one call. Expected strings are written
 * out in full, so any change to spacing, attribute order or escaping in the produced HTML breaks
 * these tests. Link rebuilds the anchor markup expected around each address.
 */
#include "ChatText.h"

#include <QTest>

using namespace Chat;

class TestChatText : public QObject
{
    Q_OBJECT

private slots:
    void escapeChatText_data();
    void escapeChatText();
    void colorToHtml_data();
    void colorToHtml();
    void tags();
    void fontTextRoundTrip();
    void fontFallback_data();
    void fontFallback();
    void fontStyle_data();
    void fontStyle();
    void replaceFaceTags_data();
    void replaceFaceTags();
};

// Builds the exact anchor EscapeChatText emits for a link, with a blue font inside and target
// _blank. The href and the visible text are separate arguments because the two are escaped
// differently when the address holds a quotation mark.
static QString Link(const QString& href, const QString& text)
{
    return QStringLiteral("<a href=\"") + href +
           QStringLiteral("\" target=\"_blank\"><font color=\"#0000ff\">") + text +
           QStringLiteral("</font></a>");
}

void TestChatText::escapeChatText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("makeLinks");
    QTest::addColumn<QString>("expected");

    const QString x = QStringLiteral("http://x.com/a");
    QTest::newRow("entities and blanks")
        << QStringLiteral("a < b & c") << false << QStringLiteral("a&nbsp;&lt;&nbsp;b&nbsp;&amp;&nbsp;c");
    // A CR LF pair becomes '&nbsp;<br>' and keeps its line feed after the tag. The bare line feed
    // row further down shows that a lone line feed gets neither.
    QTest::newRow("CR LF") << QStringLiteral("a\r\nb") << false << QStringLiteral("a&nbsp;<br>\nb");
    QTest::newRow("greater and Chinese") << QStringLiteral("价格>10") << true << QStringLiteral("价格&gt;10");
    QTest::newRow("empty") << QString() << true << QString();
    QTest::newRow("no links asked") << x << false << x;
    QTest::newRow("link then blank") << QStringLiteral("see http://x.com/a more") << true
                                     << QStringLiteral("see&nbsp;") + Link(x, x) +
                                            QStringLiteral("&nbsp;more");
    QTest::newRow("link at the end") << QStringLiteral("go http://x.com/a") << true
                                     << QStringLiteral("go&nbsp;") + Link(x, x);
    QTest::newRow("https stays text")
        << QStringLiteral("https://x.com") << true << QStringLiteral("https://x.com");
    QTest::newRow("scheme in capitals")
        << QStringLiteral("HTTP://X.com") << true
        << Link(QStringLiteral("HTTP://X.com"), QStringLiteral("HTTP://X.com"));
    QTest::newRow("two links") << QStringLiteral("http://a http://b") << true
                               << Link(QStringLiteral("http://a"), QStringLiteral("http://a")) +
                                      QStringLiteral("&nbsp;") +
                                      Link(QStringLiteral("http://b"), QStringLiteral("http://b"));
    // Entities stand in for '&', '<' and '>' in both the href and the text, so '&' in a query
    // reaches the page as '&amp;'.
    QTest::newRow("escaped query") << QStringLiteral("http://a/?x=1&y=<2>") << true
                                   << Link(QStringLiteral("http://a/?x=1&amp;y=&lt;2&gt;"),
                                           QStringLiteral("http://a/?x=1&amp;y=&lt;2&gt;"));
    QTest::newRow("link before a line break")
        << QStringLiteral("http://a\r\nnext") << true
        << Link(QStringLiteral("http://a"), QStringLiteral("http://a")) + QStringLiteral("&nbsp;<br>\nnext");
    // Lines sent without carriage returns: the next line is no part of the address.
    QTest::newRow("link before a bare line feed")
        << QStringLiteral("http://a\nnext") << true
        << Link(QStringLiteral("http://a"), QStringLiteral("http://a")) + QStringLiteral("\nnext");
    // A quotation mark cannot end the href and start an attribute of its own.
    QTest::newRow("quote in an address") << QStringLiteral("http://a/\"onmouseover=\"x") << true
                                         << Link(QStringLiteral("http://a/&quot;onmouseover=&quot;x"),
                                                 QStringLiteral("http://a/\"onmouseover=\"x"));
}

void TestChatText::escapeChatText()
{
    QFETCH(QString, text);
    QFETCH(bool, makeLinks);
    QFETCH(QString, expected);
    QCOMPARE(EscapeChatText(text, makeLinks), expected);
}

// Colour integers keep red in the low byte, in the form 0x00BBGGRR, and ColorToHtml writes them as
// upper-case '#RRGGBB'. For example, 0x123456 has red 0x56, green 0x34 and blue 0x12, so it gives
// '#563412'. 8388736 is 0x800080, which reads the same in either byte order.
void TestChatText::colorToHtml_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<QString>("expected");
    QTest::newRow("red") << 0x0000FF << QStringLiteral("#FF0000");
    QTest::newRow("orange") << 0x0080FF << QStringLiteral("#FF8000");
    QTest::newRow("purple") << 8388736 << QStringLiteral("#800080");
    QTest::newRow("black") << 0 << QStringLiteral("#000000");
    QTest::newRow("white") << 0xFFFFFF << QStringLiteral("#FFFFFF");
    QTest::newRow("byte order") << 0x123456 << QStringLiteral("#563412");
}

// ColorToHtml receives the int as given, so a red value of 0x0000FF must come out as '#FF0000',
// not '#0000FF'.
void TestChatText::colorToHtml()
{
    QFETCH(int, color);
    QFETCH(QString, expected);
    QCOMPARE(ColorToHtml(color), expected);
}

// FaceTag lower-cases the file name, so '05.Gif' becomes '05.gif'. ImageTag lower-cases the
// 32-character name, and '[img:' plus 32 characters plus ']' is 38 characters.
void TestChatText::tags()
{
    QCOMPARE(FaceTag(QStringLiteral("05.Gif")), QStringLiteral("[face:05.gif]"));
    const QString tag = ImageTag(QStringLiteral("0123456789ABCDEF0123456789ABCDEF"));
    QCOMPARE(tag, QStringLiteral("[img:0123456789abcdef0123456789abcdef]"));
    QCOMPARE(tag.size(), 38);
}

// The round trip compares whole TFontSetting values, so QCOMPARE relies on TFontSetting's
// operator== covering name, size, colour and the three styles.
void TestChatText::fontTextRoundTrip()
{
    TFontSetting font;
    font.Name = QStringLiteral("微软雅黑");
    font.Size = 14;
    font.Color = 8388736;
    font.Bold = true;
    font.Underline = true;
    QCOMPARE(JsonToFont(FontToJson(font)), font);

    // Key order carries no meaning and escaped Chinese reads like raw Chinese.
    const TFontSetting escaped = JsonToFont(QStringLiteral(
        R"({"italic":true,"color":255,"size":9,"name":"\u5b8b\u4f53","bold":false,"underline":false})"));
    QCOMPARE(escaped.Name, QStringLiteral("宋体"));
    QCOMPARE(escaped.Size, 9);
    QCOMPARE(escaped.Color, 255);
    QVERIFY(escaped.Italic);
    QVERIFY(!escaped.Bold);
}

// Text that is empty, not JSON, cut short or a JSON array gives the default font, 宋体 at size 12.
// Inside an object, an empty name and a size of 0 or less each fall back separately, so the
// 'negative size' row keeps Arial with size 12. A size written as a JSON string is still read as a
// number.
void TestChatText::fontFallback_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << QString() << QStringLiteral("宋体") << 12;
    QTest::newRow("not JSON") << QStringLiteral("Arial,12") << QStringLiteral("宋体") << 12;
    QTest::newRow("cut short") << QStringLiteral(R"({"name":"Arial","size":)") << QStringLiteral("宋体")
                               << 12;
    QTest::newRow("an array") << QStringLiteral("[1,2]") << QStringLiteral("宋体") << 12;
    QTest::newRow("empty object") << QStringLiteral("{}") << QStringLiteral("宋体") << 12;
    QTest::newRow("empty name, size 0")
        << QStringLiteral(R"({"name":"","size":0})") << QStringLiteral("宋体") << 12;
    QTest::newRow("negative size") << QStringLiteral(R"({"name":"Arial","size":-3})")
                                   << QStringLiteral("Arial") << 12;
    QTest::newRow("size as text") << QStringLiteral(R"({"name":"Arial","size":"10"})")
                                  << QStringLiteral("Arial") << 10;
}

// In every fallback row, colour must also be 0 and bold, italic and underline all false.
void TestChatText::fontFallback()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    QFETCH(int, size);
    const TFontSetting font = JsonToFont(text);
    QCOMPARE(font.Name, name);
    QCOMPARE(font.Size, size);
    QCOMPARE(font.Color, 0);
    QVERIFY(!font.Bold && !font.Italic && !font.Underline);
}

// FontStyle starts with ';' and lists font-family, color and font-size in points. It adds
// font-weight:bold and font-style:italic only when set, and always ends with 'text-decoration:',
// followed by ' underline ' when underlined. Colour 33023 is 0x0080FF; with red in the low byte
// this gives '#FF8000'. The invalid text '?' falls back to the default font.
void TestChatText::fontStyle_data()
{
    QTest::addColumn<QString>("fontText");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << QStringLiteral(R"({"name":"Arial","size":9,"color":0})")
                           << QStringLiteral(
                                  ";font-family:Arial;color:#000000;font-size:9pt;text-decoration:");
    QTest::newRow("all styles")
        << QStringLiteral(
               R"({"name":"宋体","size":12,"color":33023,"bold":true,"italic":true,"underline":true})")
        << QStringLiteral(";font-family:宋体;color:#FF8000;font-size:12pt;font-weight:bold;font-style:italic;"
                          "text-decoration: underline ");
    QTest::newRow("invalid font text")
        << QStringLiteral("?")
        << QStringLiteral(";font-family:宋体;color:#000000;font-size:12pt;text-decoration:");
    // A name from another user cannot add declarations or leave the attribute.
    QTest::newRow("hostile name")
        << QStringLiteral(R"({"name":"x;position:fixed\"><b>","size":9})")
        << QStringLiteral(";font-family:xposition:fixedb;color:#000000;font-size:9pt;text-decoration:");
}

void TestChatText::fontStyle()
{
    QFETCH(QString, fontText);
    QFETCH(QString, expected);
    QCOMPARE(FontStyle(JsonToFont(fontText)), expected);
}

// A tag matches in any case, only with a .gif extension, and only for numbers 01 to 99 written
// with two digits or 100 to 120 with three. The output file name always has a capital G in 'Gif',
// whatever the input case, and each image is 24 by 24 pixels. Tags that do not match stay as text.
// A broken '[face:' does not stop a good tag right after it from matching, and repeated tags are
// each replaced.
void TestChatText::replaceFaceTags_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");
    const auto face = [](const char* file) {
        return QStringLiteral("<img border=\"0\" src=\"/k/face/") + QLatin1String(file) +
               QStringLiteral("\" width=\"24\" height=\"24\">");
    };
    QTest::newRow("one") << QStringLiteral("a[face:01.gif]b") << QStringLiteral("a") + face("01.Gif") + u'b';
    QTest::newRow("any case") << QStringLiteral("[FACE:05.GIF]") << face("05.Gif");
    QTest::newRow("two and a repeat") << QStringLiteral("[face:99.gif][face:120.gif][face:99.gif]")
                                      << face("99.Gif") + face("120.Gif") + face("99.Gif");
    QTest::newRow("after a broken tag")
        << QStringLiteral("[face:[face:02.gif]") << QStringLiteral("[face:") + face("02.Gif");
    QTest::newRow("beyond 120") << QStringLiteral("[face:121.gif]") << QStringLiteral("[face:121.gif]");
    QTest::newRow("one digit") << QStringLiteral("[face:1.gif]") << QStringLiteral("[face:1.gif]");
    QTest::newRow("zero") << QStringLiteral("[face:00.gif]") << QStringLiteral("[face:00.gif]");
    QTest::newRow("three digits below 100")
        << QStringLiteral("[face:099.gif]") << QStringLiteral("[face:099.gif]");
    QTest::newRow("other extension") << QStringLiteral("[face:01.png]") << QStringLiteral("[face:01.png]");
    QTest::newRow("unclosed") << QStringLiteral("[face:01.gif") << QStringLiteral("[face:01.gif");
}

void TestChatText::replaceFaceTags()
{
    QFETCH(QString, content);
    QFETCH(QString, expected);
    // The face folder is put in front of each file name exactly as given, which is why the path
    // here ends with a slash.
    QCOMPARE(ReplaceFaceTags(content, QStringLiteral("/k/face/")), expected);
}

// These functions need no application object, so the app-less main is used.
QTEST_APPLESS_MAIN(TestChatText)
#include "tst_chat_text.moc"
