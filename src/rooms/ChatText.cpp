/*
 * Turns what users type into chat HTML: face and picture tags, colours, fonts, and escaped text
 * with links. Fonts travel as JSON through FontToJson and JsonToFont, and FontStyle renders one as
 * style declarations with the family name filtered. EscapeChatText escapes first and only then
 * runs MakeLinks over the result, so address ends are found as "&nbsp;" rather than as blanks.
 * IndexOfCaseless serves both MakeLinks and ReplaceFaceTags.
 */
#include "ChatText.h"

#include "TJsonReader.h"
#include "TJsonWriter.h"

#include <limits>

namespace Chat {

QString FaceTag(const QString& FileName)
{
    return (QStringLiteral("[Face:") + FileName + u']').toLower();
}

QString ImageTag(const QString& Md5)
{
    return (QStringLiteral("[Img:") + Md5 + u']').toLower();
}

QString ColorToHtml(int Color)
{
    // Red sits in the low byte and is written first, each byte padded to two digits: 0x0000FF
    // gives "#FF0000".
    const auto hex = [](int value) { return QString::number(value & 0xFF, 16).rightJustified(2, u'0'); };
    return (u'#' + hex(Color) + hex(Color >> 8) + hex(Color >> 16)).toUpper();
}

TFontSetting DefaultChatFont()
{
    TFontSetting font;
    font.Name = QStringLiteral("宋体");
    font.Size = 12;
    return font;
}

QString FontToJson(const TFontSetting& Font)
{
    return TJsonWriter()
        .AddText("name", Font.Name)
        .AddInt("size", Font.Size)
        .AddInt("color", Font.Color)
        .AddBool("bold", Font.Bold)
        .AddBool("italic", Font.Italic)
        .AddBool("underline", Font.Underline)
        .Text();
}

TFontSetting JsonToFont(const QString& Text)
{
    TFontSetting font = DefaultChatFont();
    TJsonReader reader;
    // A parse failure returns the whole default font; after this, only name and size keep their
    // defaults when missing or unusable.
    if (!reader.Parse(Text) || !reader.IsObject())
        return font;
    const TJsonObject json = reader.Root();
    const QString name = json.Text("name");
    if (!name.isEmpty())
        font.Name = name;
    const qint64 size = json.Int("size");
    // The upper bound keeps the cast to int from wrapping; a zero, negative or oversized size
    // keeps 12.
    if (size > 0 && size <= std::numeric_limits<int>::max())
        font.Size = int(size);
    // Only the low 24 bits are kept, so 0x1FF0000 becomes 0xFF0000.
    font.Color = int(json.Int("color") & 0xFFFFFF);
    font.Bold = json.Bool("bold");
    font.Italic = json.Bool("italic");
    font.Underline = json.Bool("underline");
    return font;
}

// The name comes from another user's font text and lands inside a style
// attribute: no character that could end the declaration or the attribute.
static QString FontFamily(const QString& Name)
{
    QString family;
    family.reserve(Name.size());
    for (QChar c : Name) {
        if (c.unicode() >= 0x20 && !QStringView(u";\"&<>\\").contains(c))
            family += c;
    }
    return family;
}

QString FontStyle(const TFontSetting& Font)
{
    QString style = QStringLiteral(";font-family:") + FontFamily(Font.Name) + QStringLiteral(";color:") +
                    ColorToHtml(Font.Color) + QStringLiteral(";font-size:") + QString::number(Font.Size) +
                    QStringLiteral("pt");
    if (Font.Bold)
        style += u";font-weight:bold";
    if (Font.Italic)
        style += u";font-style:italic";
    style += u";text-decoration:";
    if (Font.Underline)
        style += u" underline ";
    return style;
}

static QString LinkHtml(const QString& Address)
{
    QString href = Address;
    // Address is already escaped by EscapeChatText, so only the quote that would end the href is
    // left to replace.
    href.replace(u'"', QStringLiteral("&quot;"));
    return QStringLiteral("<a href=\"") + href +
           QStringLiteral("\" target=\"_blank\"><font color=\"#0000ff\">") + Address +
           QStringLiteral("</font></a>");
}

qsizetype IndexOfCaseless(QStringView Text, QLatin1String Needle, qsizetype From)
{
    // last is negative when Needle is longer than Text, which leaves the loop unrun and returns
    // -1.
    const qsizetype last = Text.size() - Needle.size();
    if (Needle.isEmpty())
        return From <= Text.size() ? From : -1;
    // Only ASCII capitals are folded, which is why Needle must already be lower case.
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    const char16_t first = char16_t(Needle[0].unicode());
    for (qsizetype i = qMax<qsizetype>(From, 0); i <= last; ++i) {
        if (lower(Text[i].unicode()) != first)
            continue;
        qsizetype k = 1;
        while (k < Needle.size() && lower(Text[i + k].unicode()) == char16_t(Needle[k].unicode()))
            ++k;
        if (k == Needle.size())
            return i;
    }
    return -1;
}

// An address ends at the next blank; a line feed ends it too, as no address
// holds one and a line sent without carriage returns must not run into the next.
static QString MakeLinks(const QString& Html)
{
    static const QString blank = QStringLiteral("&nbsp;");
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = IndexOfCaseless(Html, QLatin1String("http://"), from);
        if (start < 0)
            break;
        qsizetype end = Html.indexOf(blank, start);
        const qsizetype lineEnd = Html.indexOf(u'\n', start);
        if (end < 0 || (lineEnd >= 0 && lineEnd < end))
            end = lineEnd;
        if (end < 0)
            end = Html.size();
        result += QStringView(Html).mid(from, start - from);
        result += LinkHtml(Html.mid(start, end - start));
        // The next search starts at the terminator, which is copied through as plain text.
        from = end;
    }
    // With no address found, the input is returned without a copy.
    if (from == 0)
        return Html;
    result += QStringView(Html).mid(from);
    return result;
}

QString EscapeChatText(const QString& Text, bool MakeLinks)
{
    QString html;
    html.reserve(Text.size() + Text.size() / 2);
    for (QChar c : Text) {
        switch (c.unicode()) {
        case u'&':
            html += u"&amp;";
            break;
        case u'<':
            html += u"&lt;";
            break;
        case u'>':
            html += u"&gt;";
            break;
        // Line feeds pass through unchanged; only carriage returns become line breaks.
        case u'\r':
            html += u"&nbsp;<br>";
            break;
        case u' ':
            html += u"&nbsp;";
            break;
        default:
            html += c;
        }
    }
    return MakeLinks ? Chat::MakeLinks(html) : html;
}

// The face number of a tag starting at From ("[face:" already matched), or 0.
// Face files are "01.Gif" to "120.Gif": two digits below 100, three above.
static int FaceNumberAt(const QString& Content, qsizetype From, qsizetype& End)
{
    qsizetype i = From;
    int number = 0;
    // isDigit() also accepts digits of other scripts, so the code-point check keeps digitValue()
    // to 0-9; the four-digit cap keeps number from overflowing on long digit runs, and four digits
    // never count as well formed.
    while (i < Content.size() && i - From < 4 && Content.at(i).isDigit() && Content.at(i).unicode() < 128) {
        number = number * 10 + Content.at(i).digitValue();
        ++i;
    }
    const qsizetype digits = i - From;
    // "05" gives 5 and "120" gives 120, while "5", "00", "099" and "121" give 0.
    const bool wellFormed = (digits == 2 && number >= 1) || (digits == 3 && number >= 100 && number <= 120);
    if (!wellFormed || QStringView(Content).mid(i, 5).compare(u".gif]", Qt::CaseInsensitive) != 0)
        return 0;
    End = i + 5;
    return number;
}

// One pass over the text instead of one search per face: the result is the same,
// because no replacement contains a tag and tags cannot overlap.
QString ReplaceFaceTags(const QString& Content, const QString& FacePath)
{
    static const QString opening = QStringLiteral("[face:");
    QString result;
    qsizetype copied = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype start = IndexOfCaseless(Content, QLatin1String("[face:"), from);
        if (start < 0)
            break;
        qsizetype end = 0;
        const int number = FaceNumberAt(Content, start + opening.size(), end);
        if (number == 0) {
            // A malformed tag is left as text, and the search moves on by one character.
            from = start + 1;
            continue;
        }
        // Padded to two digits: 5 gives "05.Gif", while 120 stays "120.Gif".
        const QString file = QStringLiteral("%1.Gif").arg(number, 2, 10, QLatin1Char('0'));
        result += QStringView(Content).mid(copied, start - copied);
        result += QStringLiteral("<img border=\"0\" src=\"") + QString(FacePath + file).toHtmlEscaped() +
                  QStringLiteral("\" width=\"24\" height=\"24\">");
        // copied and from move together past ".gif]", so the tag itself is never copied.
        copied = from = end;
    }
    if (copied == 0)
        return Content;
    result += QStringView(Content).mid(copied);
    return result;
}

} // namespace Chat
