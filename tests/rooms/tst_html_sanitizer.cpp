/*
 * Tests THtmlSanitizer by checking its output with the gumbo HTML5 parser, not only by comparing
 * strings. Fragments built by the chat code's own HTML builders must pass through unchanged.
 * Hostile inputs must come out with nothing that Problems objects to, and must not change on a
 * second pass. Other rows pin exact outputs, and input longer than MaxHtmlLength must end up as
 * escaped text. Problems parses the output as the content of a div, and CollectProblems walks the
 * resulting tree recording each disallowed node, element, attribute, scheme, style word or bidi
 * control as a readable message.
 */
#include "ChatFragments.h"
#include "ChatText.h"
#include "THtmlSanitizer.h"

#include <QTest>

#include <gumbo.h>

#include <cstring>

using namespace Chat;

namespace {
// The face folder and waiting image are shared by the builders and the sanitizer. The file-scheme
// allowance in CollectProblems looks for the '/opt/kv/images/' part these paths contain.
const QString FacePath = QStringLiteral("/opt/kv/images/face/");
const QString WaitImg = QStringLiteral("/opt/kv/images/WaitImg.gif");
const QString Host = QStringLiteral("http://web.kv.test");
// Two 32-character hex names used as picture names, both in image tags and in the image list JSON.
const QString Md5A = QStringLiteral("0123456789abcdef0123456789abcdef");
const QString Md5B = QStringLiteral("fedcba9876543210fedcba9876543210");

// Elements the checker accepts. Any other element, apart from the html element at the root of
// gumbo's result, counts as a problem. The comparison uses gumbo's normalized lower-case tag
// names.
const char* const AllowedTags[] = {"div", "span", "a", "img", "font",   "br",
                                   "b",   "i",    "u", "p",   "strong", "em"};

// The address's scheme as a browser would read it, or empty when relative.
QString SchemeOf(const QString& address)
{
    // Drops every character at or below space, and DEL, then lower-cases the rest. This is
    // stricter than reading the scheme alone, so both 'java\tscript:' and ' \x01 JavaScript:'
    // reduce to 'javascript'.
    QString view;
    for (QChar c : address) {
        if (c.unicode() > u' ' && c.unicode() != 0x7F)
            view += c.toLower();
    }
    const qsizetype colon = view.indexOf(u':');
    const qsizetype slash = view.indexOf(u'/');
    return colon > 0 && (slash < 0 || colon < slash) ? view.left(colon) : QString();
}

// Matches the embedding and override controls U+202A to U+202E and the isolate controls U+2066 to
// U+2069, which change the order in which the text around them is displayed.
bool HasBidiOverride(const QString& text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() >= 0x202A && c.unicode() <= 0x202E) ||
               (c.unicode() >= 0x2066 && c.unicode() <= 0x2069);
    });
}

// Every reason the parsed output would not be harmless; empty when it is.
void CollectProblems(const GumboNode* node, QStringList& problems)
{
    // Comment, CDATA and template nodes count as problems whatever they contain.
    if (node->type == GUMBO_NODE_COMMENT || node->type == GUMBO_NODE_CDATA ||
        node->type == GUMBO_NODE_TEMPLATE)
        problems << QStringLiteral("comment, CDATA or template");
    if (node->type == GUMBO_NODE_TEXT && HasBidiOverride(QString::fromUtf8(node->v.text.text)))
        problems << QStringLiteral("bidi override in text");
    // Only elements carry attributes and children, so other node types stop here after the text
    // check.
    if (node->type != GUMBO_NODE_ELEMENT)
        return;
    const GumboElement& element = node->v.element;
    const QString tag = QString::fromUtf8(gumbo_normalized_tagname(element.tag));
    if (element.tag != GUMBO_TAG_HTML &&
        std::none_of(std::begin(AllowedTags), std::end(AllowedTags),
                     [&](const char* allowed) { return tag == QLatin1String(allowed); }))
        problems << QStringLiteral("element ") + tag;
    // Each attribute goes through every check below, so one attribute can add several messages.
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        const QString name = QString::fromUtf8(attribute->name);
        const QString value = QString::fromUtf8(attribute->value);
        if (HasBidiOverride(value))
            problems << QStringLiteral("bidi override in ") + name;
        // Any attribute whose name starts with 'on' is treated as a handler. The only one allowed
        // is onerror on img, with exactly the fallback value this.src="errorimg.gif".
        if (name.startsWith(u"on") &&
            !(element.tag == GUMBO_TAG_IMG && name == u"onerror" && value == u"this.src=\"errorimg.gif\""))
            problems << QStringLiteral("handler ") + name + u'=' + value;
        if (name == u"href" || name == u"src") {
            const QString scheme = SchemeOf(value);
            // A scheme other than http or https fails. The one exception is a file address that
            // contains /opt/kv/images/ and no '..'. Relative addresses have no scheme and pass
            // this check.
            if (!scheme.isEmpty() && scheme != u"http" && scheme != u"https" &&
                !(scheme == u"file" && value.contains(QStringLiteral("/opt/kv/images/")) &&
                  !value.contains(u"..")))
                problems << name + QStringLiteral(" scheme ") + scheme;
            if (value.contains(QStringLiteral("javascript"), Qt::CaseInsensitive))
                problems << name + QStringLiteral(" holds javascript");
            // Backslashes are turned into slashes before the first two characters are compared.
            // This way a network path like '\\evil' and a scheme-relative '//evil' both count as
            // addresses on another host.
            const QString start = value.trimmed().left(2).replace(u'\\', u'/');
            if (start == u"//")
                problems << name + QStringLiteral(" on another host: ") + value;
        }
        // A missing target is fine; only a target other than _blank fails.
        if (name == u"target" && value != u"_blank")
            problems << QStringLiteral("target ") + value;
        if (name == u"style") {
            for (const char* banned :
                 {"expression", "url(", "javascript", "behavior", "binding", "import", "/*"}) {
                if (value.contains(QLatin1String(banned), Qt::CaseInsensitive))
                    problems << QStringLiteral("style ") + value;
            }
        }
        // Any attribute not in this list fails, so alt, title and xlink:href all count as problems
        // even with harmless values.
        if (name != u"id" && name != u"style" && name != u"href" && name != u"src" && name != u"target" &&
            name != u"onerror" && name != u"border" && name != u"width" && name != u"height" &&
            name != u"color" && name != u"face" && name != u"size")
            problems << QStringLiteral("attribute ") + name;
    }
    // Recursion covers the whole tree, so a forbidden node nested inside allowed elements is still
    // found.
    for (unsigned i = 0; i < element.children.length; ++i)
        CollectProblems(static_cast<const GumboNode*>(element.children.data[i]), problems);
}

// Parses the UTF-8 bytes in a div context, the way a fragment assigned as a div's inner HTML is
// read. gumbo's output is freed before returning, so only the collected strings outlive the call.
QStringList Problems(const QString& html)
{
    const QByteArray source = html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    options.fragment_context = GUMBO_TAG_DIV;
    GumboOutput* output = gumbo_parse_with_options(&options, source.constData(), size_t(source.size()));
    QStringList problems;
    CollectProblems(output->root, problems);
    gumbo_destroy_output(&options, output);
    return problems;
}
} // namespace

class TestHtmlSanitizer : public QObject
{
    Q_OBJECT

private slots:
    void ownFragmentsComeOutUnchanged_data();
    void ownFragmentsComeOutUnchanged();
    void hostileInputComesOutHarmless_data();
    void hostileInputComesOutHarmless();
    void exactResults_data();
    void exactResults();
    void overlongTextIsShownAsText();

private:
    // One sanitizer, built from the face folder and the waiting image, serves every slot. Results
    // therefore must not depend on earlier Sanitize calls.
    THtmlSanitizer FSanitizer{FacePath, WaitImg};
};

// Each row is HTML from the chat builders: every message type, the display and stored forms,
// history, system messages, warnings, notices, picture links, faces and escaped text. The
// sanitizer must return each one unchanged.
void TestHtmlSanitizer::ownFragmentsComeOutUnchanged_data()
{
    QTest::addColumn<QString>("html");
    const QString font = QStringLiteral(
        R"({"name":"微软雅黑","size":10,"color":8388736,"bold":true,"italic":true,"underline":true})");
    // The typed text mixes characters that need entities, an http link whose query holds '&' and
    // quotes, a CR LF and an https address that stays text. This way the builders' output contains
    // every form EscapeChatText produces.
    const QString typed = EscapeChatText(
        QStringLiteral("买入 <600000> & 看 http://a.cn/x?a=1&b=\"2\"\r\n第二行 https://b.cn"), true);
    TChatSite site{Host, QStringLiteral("http://img.kv.test/up/"), FacePath, WaitImg};
    const QString imgData = QStringLiteral(R"({"imagelist":[{"filename":")") + Md5A +
                            QStringLiteral(R"(.jpg"},{"filename":")") + Md5B + QStringLiteral(R"(.jpg"}]})");
    const TIncomingContent incoming = PrepareIncomingContent(
        typed + QStringLiteral("[face:01.gif][face:120.gif]") + ImageTag(Md5A) + ImageTag(Md5B), imgData,
        site);
    TFontSetting plain;
    plain.Name = QStringLiteral("Arial");
    plain.Size = 9;

    // Types 99 and 0 cover values outside 1 to 4.
    for (int type : {1, 2, 3, 4, 99, 0}) {
        QTest::addRow("message, type %d", type) << MessageHtml(
            type, QStringLiteral("王"), QStringLiteral("2012-05-01 10:00:00"), incoming.Display, font, Host);
    }
    QTest::newRow("message, stored form")
        << MessageHtml(2, QStringLiteral("王"), QStringLiteral("d"), incoming.Stored, font, Host);
    QTest::newRow("message, first picture link")
        << MessageHtml(1, QStringLiteral("a"), QStringLiteral("d"), typed + ImageTag(Md5A) + ImageTag(Md5B),
                       QString(), Host);
    QTest::newRow("message, no font")
        << MessageHtml(1, QStringLiteral("a"), QStringLiteral("d"), typed, QString(), Host);
    QTest::newRow("history") << HistoryHtml(QStringLiteral("张三"), incoming.Stored, font,
                                            QStringLiteral("2012-05-01"));
    QTest::newRow("system message") << SystemMessageHtml(QStringLiteral("【系统消息】"),
                                                         QStringLiteral("张三进来了！"));
    QTest::newRow("warning") << WarningHtml(QStringLiteral("您已被禁言"));
    QTest::newRow("room notice") << RoomNoticeHtml(QStringLiteral("今日 http://a.cn 开课"), plain);
    QTest::newRow("notice") << NoticeHtml(QStringLiteral("a\r\nb"), JsonToFont(font));
    QTest::newRow("picture link, waiting") << ImageLinkHtml(Md5A, WaitImg, Host);
    QTest::newRow("picture link, final")
        << ImageLinkHtml(Md5A, QStringLiteral("http://img/") + Md5A + QStringLiteral(".jpg"), Host);
    // A file address under the images folder must also pass through untouched.
    QTest::newRow("picture link, file address")
        << ImageLinkHtml(Md5A, QStringLiteral("file:///opt/kv/images/WaitImg.gif"), Host);
    QTest::newRow("faces") << ReplaceFaceTags(QStringLiteral("[face:05.gif]x[face:99.gif]"), FacePath);
    QTest::newRow("plain escaped text") << EscapeChatText(QStringLiteral("1 < 2 && 3 > 2"), false);
}

// Because the comparison is exact, the sanitizer may not reorder attributes, change quote marks or
// re-escape text in these fragments.
void TestHtmlSanitizer::ownFragmentsComeOutUnchanged()
{
    QFETCH(QString, html);
    QCOMPARE(FSanitizer.Sanitize(html), html);
}

// Rows cover script, event handlers, dangerous schemes hidden by entities, control characters or
// case, network and scheme-relative addresses, svg and math content, CSS tricks, comments, broken
// or misnested markup, bidi controls and null characters. No output is pinned here; only the
// checker's verdict on the result counts.
void TestHtmlSanitizer::hostileInputComesOutHarmless_data()
{
    QTest::addColumn<QString>("html");
    // row reads its strings as UTF-8, so the multi-byte sequences in the bidi rows arrive as
    // single characters.
    const auto row = [](const char* name, const char* html) {
        QTest::newRow(name) << QString::fromUtf8(html);
    };
    row("script", "<script>alert(1)</script>");
    row("script in capitals", "<SCRIPT SRC=//evil/x.js></SCRIPT>");
    row("script split", "<scr<script>ipt>alert(1)</scr</script>ipt>");
    row("script with slash", "<script/xss src=x>alert(1)</script>");
    row("script in div", "<div><span><script>alert(1)</script></span></div>");
    row("script unclosed", "<script>alert(1)");
    row("script after text", "hi<script type=text/javascript>alert(1)//</script>");
    row("event handler", "<b onclick=alert(1)>x</b>");
    row("event handler, capitals", "<IMG SRC=x ONERROR=alert(1)>");
    row("event handler, no quotes or blanks", "<img/src=x/onerror=alert(1)>");
    row("fallback with other code", "<img src=x onerror=\"this.src='errorimg.gif';alert(1)\">");
    row("onload on div", "<div onmouseover=\"alert(1)\" style=\"color:red\">x</div>");
    row("javascript href", "<a href=\"javascript:alert(1)\">x</a>");
    row("javascript href, capitals", "<a href=\"JaVaScRiPt:alert(1)\">x</a>");
    row("javascript href, entities", "<a href=\"&#106;&#97;vascript&#58;alert(1)\">x</a>");
    row("javascript href, hex entities", "<a href=\"&#x6A;avascript&colon;alert(1)\">x</a>");
    row("javascript href, no semicolons", "<a href=\"&#106&#97&#118&#97script:alert(1)\">x</a>");
    row("javascript href, tab", "<a href=\"java\tscript:alert(1)\">x</a>");
    row("javascript href, newline entity", "<a href=\"java&#10;script:alert(1)\">x</a>");
    row("javascript href, leading blanks", "<a href=\"  \x01 javascript:alert(1)\">x</a>");
    // The literal is split after \x01 so the following 'a' is not read as one more hex digit of
    // the escape.
    row("javascript href, control", "<a href=\"jav\x01"
                                    "ascript:alert(1)\">x</a>");
    row("javascript src", "<img src=\"javascript:alert(1)\">");
    row("data href", "<a href=\"data:text/html;base64,PHNjcmlwdD5hbGVydCgxKTwvc2NyaXB0Pg==\">x</a>");
    row("data src", "<img src=\"DATA:image/svg+xml,<svg onload=alert(1)>\">");
    row("vbscript", "<a href=\"vbscript:msgbox(1)\">x</a>");
    row("file outside the program", "<img src=\"file:///etc/passwd\">");
    row("file climbing out", "<img src=\"file:///opt/kv/images/face/../../../etc/x.gif\">");
    row("network share", "<img src=\"\\\\evil\\share\\x.gif\">");
    row("scheme-relative", "<img src=\"//evil/x.gif\">");
    row("svg", "<svg onload=alert(1)><script>alert(1)</script></svg>");
    row("svg animate", "<svg><a xlink:href=\"javascript:alert(1)\"><text>x</text></a></svg>");
    row("math", "<math><mtext><table><mglyph><style><img src=x onerror=alert(1)>");
    row("math href", "<math href=\"javascript:alert(1)\">x</math>");
    row("style expression", "<div style=\"width:expression(alert(1))\">x</div>");
    row("style url", "<div style=\"background:url(javascript:alert(1))\">x</div>");
    row("style url escaped", "<div style=\"color:red;background-image:u\\72l(javascript:alert(1))\">x</div>");
    row("style comment", "<div style=\"color:exp/**/ression(alert(1))\">x</div>");
    row("style behavior", "<span style=\"behavior:url(x.htc);-moz-binding:url(x.xml#x)\">x</span>");
    row("style import", "<div style=\"@import 'x.css'\">x</div>");
    row("style element", "<style>body{background:url(javascript:alert(1))}</style>x");
    row("meta refresh", "<meta http-equiv=\"refresh\" content=\"0;url=javascript:alert(1)\">");
    row("base", "<base href=\"javascript:alert(1)//\"><a href=x>x</a>");
    row("link", "<link rel=stylesheet href=http://evil/x.css>");
    row("iframe", "<iframe src=\"javascript:alert(1)\"></iframe>");
    row("iframe srcdoc", "<iframe srcdoc=\"<script>alert(1)</script>\">");
    row("object", "<object data=\"javascript:alert(1)\"><param name=x value=y></object>");
    row("embed", "<embed src=\"data:text/html,<script>alert(1)</script>\">");
    row("form",
        "<form action=\"javascript:alert(1)\"><input type=submit formaction=javascript:alert(1)></form>");
    row("button formaction", "<button formaction=javascript:alert(1)>x</button>");
    row("broken tag", "<img src=x onerror=alert(1)");
    row("unclosed attribute", "<a href=\"http://ok\" onclick=\"alert(1)>x");
    row("unclosed tags", "<div><b><i><a href=\"http://ok\">x");
    row("misnested", "<b><p>x</b>y</p><a href=javascript:alert(1)>z</a>");
    row("comment hiding a tag", "<!--<img src=x onerror=alert(1)>-->");
    row("conditional comment", "<!--[if IE]><script>alert(1)</script><![endif]-->");
    row("bogus comment", "<! <img src=x onerror=alert(1)> >");
    row("cdata", "<![CDATA[<script>alert(1)</script>]]>");
    row("noscript", "<noscript><p title=\"</noscript><img src=x onerror=alert(1)>\"></noscript>");
    row("template", "<template><script>alert(1)</script></template>");
    row("textarea", "<textarea></textarea><script>alert(1)</script>");
    row("xmp", "<xmp><img src=x onerror=alert(1)></xmp>");
    row("html and body", "<html onload=alert(1)><body onload=alert(1)>x</body></html>");
    // Each escape ends at a literal split, because the next letters, such as 'f', 'd' and 'c',
    // would otherwise count as hex digits.
    row("bidi overrides", "<span>abc\xE2\x80\xAE"
                          "fdp.exe\xE2\x81\xA6x\xE2\x81\xA9</span>");
    row("bidi in attribute", "<a href=\"http://a/\xE2\x80\xAEgpj.exe\">x</a>");
    // This row is built with arg because a C string would end at the first null byte.
    QTest::newRow("null characters")
        << QStringLiteral("<scr%1ipt>alert(1)</script><a href=\"java%1script:alert(1)\">x</a>").arg(QChar(0));
    row("target other than blank", "<a href=\"http://ok\" target=\"_top\">x</a>");
    row("nested quotes", "<img src=\"x\" alt=\"\"onerror=\"alert(1)\">");
    row("attribute names with symbols", "<img src=x \"onerror=alert(1)>");
}

void TestHtmlSanitizer::hostileInputComesOutHarmless()
{
    QFETCH(QString, html);
    const QString clean = FSanitizer.Sanitize(html);
    // The output is parsed again with gumbo, so a problem is found however it was spelled in the
    // input. The failure message shows the cleaned text and every problem found.
    const QStringList problems = Problems(clean);
    QVERIFY2(problems.isEmpty(),
             qPrintable(clean + QStringLiteral(" -> ") + problems.join(QStringLiteral("; "))));
    // What comes out is already clean: a second pass changes nothing.
    QCOMPARE(FSanitizer.Sanitize(clean), clean);
}

// Pins the chosen behaviour. Script, style and svg lose their content. Unknown elements such as
// table, center and form are unwrapped but keep their text. A bad attribute is dropped while its
// element stays, and unclosed tags are closed. Bare '&' and '<' in text become entities, while
// quotes and existing entities are kept. A style attribute keeps only the declarations it accepts,
// and is removed when none remain.
void TestHtmlSanitizer::exactResults_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("expected");
    const auto row = [](const char* name, const char* html, const char* expected) {
        QTest::newRow(name) << QString::fromUtf8(html) << QString::fromUtf8(expected);
    };
    row("script text is dropped, not shown", "a<script>alert(1)</script>b", "ab");
    row("style text is dropped", "<style>p{}</style>x", "x");
    row("svg with its content", "a<svg><text>t</text></svg>b", "ab");
    row("handler removed, element kept", "<b onclick=alert(1)>x</b>", "<b>x</b>");
    row("bad link keeps its text", "<a href=\"javascript:alert(1)\" target=_blank>x</a>",
        "<a target=_blank>x</a>");
    row("unknown elements unwrapped", "<table><tr><td>x</td></tr></table><center>y</center>", "xy");
    row("form unwrapped", "<form action=x>a<input value=1>b</form>", "ab");
    row("unclosed tags closed", "<div><b>x", "<div><b>x</b></div>");
    row("comment removed", "a<!-- <b>x</b> -->b", "ab");
    row("bidi removed",
        "a\xE2\x80\xAE"
        "b\xE2\x81\xA6"
        "c",
        "abc");
    row("text escaped", "1 &lt; 2 &amp;&amp; x&gt;0 \"q\"", "1 &lt; 2 &amp;&amp; x&gt;0 \"q\"");
    row("bare ampersand escaped", "a & b < c", "a &amp; b &lt; c");
    row("unsafe declarations dropped, the rest kept",
        "<div style=\"color:red; position:fixed;width:expression(x);font-size:9pt\">x</div>",
        "<div style=\"color:red;font-size:9pt\">x</div>");
    row("colour function kept", "<span style=\"color:rgb(1,2,3)\">x</span>",
        "<span style=\"color:rgb(1,2,3)\">x</span>");
    row("nothing safe in style", "<span style=\"position:absolute\">x</span>", "<span>x</span>");
    row("http and relative addresses kept", "<a href=\"https://a.cn/x\">x</a><img src=\"images/a.gif\">",
        "<a href=\"https://a.cn/x\">x</a><img src=\"images/a.gif\">");
    row("own face by file address", "<img src=\"file:///opt/kv/images/face/01.Gif\">",
        "<img src=\"file:///opt/kv/images/face/01.Gif\">");
    row("single quotes kept", "<font color='red' face='宋体'>x</font>",
        "<font color='red' face='宋体'>x</font>");
    // An unquoted value holding an entity is written back in double quotes, while values that were
    // already quoted keep their own quote marks.
    row("unquoted value that needs quotes", "<font face=a&amp;b>x</font>", "<font face=\"a&amp;b\">x</font>");
    row("empty input", "", "");
}

void TestHtmlSanitizer::exactResults()
{
    QFETCH(QString, html);
    QFETCH(QString, expected);
    QCOMPARE(FSanitizer.Sanitize(html), expected);
}

// MaxHtmlLength / 5 + 1 copies of the five-character '<div>' always exceed MaxHtmlLength, since 5
// * (n / 5 + 1) is greater than n for any n. The input is too long before the script is even
// added. The whole input is then shown as text, so the script's markup comes out escaped at the
// end.
void TestHtmlSanitizer::overlongTextIsShownAsText()
{
    const QString html = QStringLiteral("<div>").repeated(THtmlSanitizer::MaxHtmlLength / 5 + 1) +
                         QStringLiteral("<script>alert(1)</script>");
    const QString clean = FSanitizer.Sanitize(html);
    QVERIFY(Problems(clean).isEmpty());
    QVERIFY(clean.endsWith(QStringLiteral("&lt;script&gt;alert(1)&lt;/script&gt;")));
}

// The sanitizer needs no application object, so the app-less main is used.
QTEST_APPLESS_MAIN(TestHtmlSanitizer)
#include "tst_html_sanitizer.moc"
