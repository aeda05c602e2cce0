/*
 * Builds the HTML fragments the chat views show: message headers coloured by user type, message
 * bodies styled from a font setting, system and warning lines, notices and picture links. Names
 * and dates are escaped, while message content is inserted as HTML. PrepareIncomingContent turns
 * the picture tags of received content into links twice: once with a waiting image for display and
 * once with the stored picture address for keeping.
 */
#include "ChatFragments.h"

#include "ChatText.h"
#include "TJsonReader.h"

#include <QHash>

namespace Chat {

// Content goes in unescaped. The font text is turned into CSS through JsonToFont and FontStyle,
// and completes the style attribute opened here.
static QString ContentHtml(const QString& Content, const QString& FontText)
{
    return QStringLiteral(
               "<DIV style=\"line-height:100%;padding-left:10px; padding-bottom:0px;padding-top:2px;") +
           FontStyle(JsonToFont(FontText)) + QStringLiteral("\"><span style=\"line-height:130%;\">") +
           Content + QStringLiteral("</span></DIV>");
}

// Names and dates are plain text of other users and the server: escaped here,
// since the content is the only HTML a message carries.
static QString HeaderHtml(int UserType, const QString& PlainName, const QString& PlainDate)
{
    const QString Name = PlainName.toHtmlEscaped();
    const QString Date = PlainDate.toHtmlEscaped();
    QString colour;
    QString title = QStringLiteral("】&nbsp;&nbsp;");
    // The cases are the TUserTypeCode values. Experts get blue with the expert title after the
    // name, advisers red, staff and admins black, and customers #B06704. Any other code gets the
    // plain, unbracketed line of the default branch.
    switch (UserType) {
    case 2:
        colour = QStringLiteral("#0000ff");
        title = QStringLiteral("】专家&nbsp;&nbsp;");
        break;
    case 4:
        colour = QStringLiteral("#ff0000");
        break;
    case 3:
    case 99:
        colour = QStringLiteral("black");
        break;
    case 1:
        colour = QStringLiteral("#B06704");
        break;
    default:
        return QStringLiteral("<DIV style=\"padding-bottom:0px; padding-left:10px; padding-top:6px;"
                              "font-size:10pt;color:#000000\">") +
               Name + QStringLiteral("&nbsp;&nbsp;") + Date + QStringLiteral("</DIV>");
    }
    return QStringLiteral("<DIV style=\"padding-bottom:0px; padding-left:5px; padding-top:6px;font-size:10pt;"
                          "font-weight:bold;color:") +
           colour + QStringLiteral("\">【") + Name + title + Date + QStringLiteral("</DIV>");
}

static bool IsMd5Name(QStringView Text)
{
    // Requires exactly 32 characters, each a hexadecimal digit in either case.
    if (Text.size() != 32)
        return false;
    for (QChar c : Text) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

// The link's attributes are unquoted, so only a real tag (32 hexadecimal digits
// and "]") is turned into one; anything else after "[img:" stays text.
static QString LinkFirstPicture(const QString& Content, const QString& WebHost)
{
    static const QString opening = QStringLiteral("[img:");
    // 38 is 5 for "[img:", plus 32 digits, plus 1 for "]".
    constexpr qsizetype TagLength = 38;
    // Only the first well-formed tag is replaced and returned at once, and later tags stay text. A
    // candidate that fails is skipped by searching again from the next character.
    for (qsizetype start = Content.indexOf(opening); start >= 0;
         start = Content.indexOf(opening, start + 1)) {
        const QStringView md5 = QStringView(Content).mid(start + opening.size(), 32);
        // Near the end of the text, mid yields fewer than 32 characters, so IsMd5Name already
        // rejects a cut-off name; the length check then ensures the closing bracket's index
        // exists.
        if (!IsMd5Name(md5) || start + TagLength > Content.size() ||
            Content.at(start + TagLength - 1) != u']')
            continue;
        const QString picture =
            WebHost + QStringLiteral("/chat/images/") + md5.toString() + QStringLiteral(".jpg");
        QString result = Content;
        result.replace(start, TagLength,
                       QStringLiteral("<a href=") + picture +
                           QStringLiteral(" target=_blank><img border=0 src=") + picture +
                           QStringLiteral("></img></a>"));
        return result;
    }
    return Content;
}

QString MessageHtml(int UserType, const QString& Name, const QString& Date, const QString& Content,
                    const QString& FontText, const QString& WebHost)
{
    return HeaderHtml(UserType, Name, Date) + ContentHtml(LinkFirstPicture(Content, WebHost), FontText);
}

QString HistoryHtml(const QString& NickName, const QString& Content, const QString& FontText,
                    const QString& Date)
{
    return QStringLiteral("<DIV style=\"padding-bottom:0px; padding-left:5px; "
                          "padding-top:6px;font-size:10pt;color:#000000\">") +
           NickName.toHtmlEscaped() + QStringLiteral("&nbsp;&nbsp;") + Date.toHtmlEscaped() +
           QStringLiteral("</DIV>") + ContentHtml(Content, FontText);
}

QString SystemMessageHtml(const QString& Title, const QString& Text)
{
    // The title is substituted after Text is placed, so any "(*#?$*)" inside Text is replaced by
    // Title too.
    QString html =
        QStringLiteral("<DIV style=\"padding:10px;font-size:14px;color:#ff0000\">(*#?$*)&nbsp;&nbsp;") +
        Text + QStringLiteral("</DIV>");
    return html.replace(QStringLiteral("(*#?$*)"), Title, Qt::CaseInsensitive);
}

QString WarningHtml(const QString& Text)
{
    return QStringLiteral(
               "<DIV style=\"padding-bottom:2px; padding-top:2px;font-size:11pt;color:#ff0000\">") +
           Text + QStringLiteral("</DIV>");
}

QString RoomNoticeHtml(const QString& Text, const TFontSetting& Font)
{
    // Escapes Text through EscapeChatText like NoticeHtml, and differs from it only in line height
    // and right padding.
    return QStringLiteral("<DIV style=\"line-height:20px;padding:5px 5px 5px 5px;") + FontStyle(Font) +
           QStringLiteral("\">") + EscapeChatText(Text, true) + QStringLiteral(" </DIV>");
}

QString NoticeHtml(const QString& Text, const TFontSetting& Font)
{
    return QStringLiteral("<DIV style=\"line-height:150%;padding:5px 0px 5px 5px;") + FontStyle(Font) +
           QStringLiteral("\">") + EscapeChatText(Text, true) + QStringLiteral(" </DIV>");
}

QString ImageLinkHtml(const QString& Md5, const QString& Src, const QString& WebHost)
{
    // Attribute values as toHtmlEscaped writes them (& " < >), which is also how
    // the sanitizer writes them, so the fragment survives it unchanged.
    const QString address = WebHost + QStringLiteral("/chat/images/") + Md5 + QStringLiteral(".jpg");
    return QStringLiteral("<a href=\"") + address.toHtmlEscaped() +
           QStringLiteral("\" target=_blank><img id=\"") + Md5.toHtmlEscaped() +
           QStringLiteral("\" border=\"0\" src=\"") + Src.toHtmlEscaped() +
           QStringLiteral("\" onerror=\"this.src=&quot;errorimg.gif&quot;\"></a>");
}

namespace {
struct TListedPicture
{
    QString Md5;
    QString FileName;
};
} // namespace

// The pictures of ImgData by their lower-cased tag; the first entry of a name wins.
static QHash<QString, TListedPicture> ListedPictures(const QString& ImgData)
{
    QHash<QString, TListedPicture> pictures;
    TJsonReader reader;
    if (!reader.Parse(ImgData) || !reader.IsObject())
        return pictures;
    const TJsonArray list = reader.Root().Array("imagelist");
    for (qsizetype i = 0; i < list.Count(); ++i) {
        if (!list.IsObject(i))
            continue;
        const QString fileName = list.Object(i).Text("filename");
        // The part before the last dot is taken as the picture's Md5: "ab12.jpg" gives "ab12", and
        // a name with no dot is used whole.
        const qsizetype dot = fileName.lastIndexOf(u'.');
        const QString md5 = dot < 0 ? fileName : fileName.left(dot);
        const QString tag = ImageTag(md5);
        if (!pictures.contains(tag))
            pictures.insert(tag, TListedPicture{md5, fileName});
    }
    return pictures;
}

TIncomingContent PrepareIncomingContent(const QString& Content, const QString& ImgData, const TChatSite& Site)
{
    TIncomingContent result;
    const QString base = ReplaceFaceTags(Content, Site.FacePath);
    // Blank ImgData skips parsing. With no pictures, or a list that does not parse, both results
    // equal the face-replaced text.
    const QHash<QString, TListedPicture> pictures =
        ImgData.trimmed().isEmpty() ? QHash<QString, TListedPicture>() : ListedPictures(ImgData);
    if (pictures.isEmpty()) {
        result.Display = result.Stored = base;
        return result;
    }
    // One pass over the text: a picture name placed into a link is never searched
    // again, so a name holding another tag cannot open a link inside an attribute.
    static const QString opening = QStringLiteral("[img:");
    qsizetype copied = 0;
    // Tags are found without regard to case. The whole tag, from "[img:" to the first "]" after
    // it, is lower-cased and looked up in pictures.
    for (qsizetype start = IndexOfCaseless(base, QLatin1String("[img:")); start >= 0;
         start = IndexOfCaseless(base, QLatin1String("[img:"), start + 1)) {
        const qsizetype close = base.indexOf(u']', start + opening.size());
        // Without a closing bracket no later tag can be complete either, so the search stops and
        // the rest is copied unchanged below.
        if (close < 0)
            break;
        const auto picture = pictures.constFind(base.mid(start, close - start + 1).toLower());
        // An unknown tag stays in the text: copied is not moved, so the tag goes out with the next
        // copied stretch.
        if (picture == pictures.constEnd())
            continue;
        // The text between the previous replacement and this tag goes into both results, and then
        // each gets its own link. Display points its image at the waiting picture and Stored at
        // ImageWebRoot plus the listed file name; both link to the picture on WebHost.
        const QStringView before = QStringView(base).mid(copied, start - copied);
        result.Display += before;
        result.Display += ImageLinkHtml(picture->Md5, Site.WaitImgFile, Site.WebHost);
        result.Stored += before;
        result.Stored += ImageLinkHtml(picture->Md5, Site.ImageWebRoot + picture->FileName, Site.WebHost);
        copied = close + 1;
        // The next search starts after the closing bracket, so nothing inside a replaced tag is
        // searched again.
        start = close;
    }
    // Whatever follows the last replacement, unknown tags included, is appended to both results.
    result.Display += QStringView(base).mid(copied);
    result.Stored += QStringView(base).mid(copied);
    return result;
}

} // namespace Chat
