#include "THtmlSanitizer.h"

#include "TGumboArena.h"

#include "SafeStyle.h"

#include <QDir>
#include <QUrl>

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

#ifdef Q_OS_WIN
constexpr Qt::CaseSensitivity PathCase = Qt::CaseInsensitive;
#else
constexpr Qt::CaseSensitivity PathCase = Qt::CaseSensitive;
#endif

// U+202A..U+202E and U+2066..U+2069 can turn the rest of a view around.
bool IsBidiOverride(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

// The same characters in UTF-8: E2 80 AA..AE and E2 81 A6..A9.
bool IsBidiOverride(const char* s)
{
    const auto b1 = static_cast<unsigned char>(s[1]);
    const auto b2 = b1 ? static_cast<unsigned char>(s[2]) : 0;
    return (b1 == 0x80 && b2 >= 0xAA && b2 <= 0xAE) || (b1 == 0x81 && b2 >= 0xA6 && b2 <= 0xA9);
}

QString WithoutBidiOverrides(const QString& Text)
{
    QString result = Text;
    result.removeIf([](QChar c) { return IsBidiOverride(c.unicode()); });
    return result;
}

enum class TElementRule
{
    Keep,   // written with its allowed attributes
    Unwrap, // left out, its content kept
    Drop    // left out with its content
};

TElementRule RuleFor(const GumboElement& Element)
{
    if (Element.tag_namespace != GUMBO_NAMESPACE_HTML)
        return TElementRule::Drop;
    switch (Element.tag) {
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_SPAN:
    case GUMBO_TAG_A:
    case GUMBO_TAG_IMG:
    case GUMBO_TAG_FONT:
    case GUMBO_TAG_BR:
    case GUMBO_TAG_B:
    case GUMBO_TAG_I:
    case GUMBO_TAG_U:
    case GUMBO_TAG_P:
    case GUMBO_TAG_STRONG:
    case GUMBO_TAG_EM:
        return TElementRule::Keep;
    // Code, styles, foreign markup and raw text never meant to be read.
    case GUMBO_TAG_SCRIPT:
    case GUMBO_TAG_STYLE:
    case GUMBO_TAG_SVG:
    case GUMBO_TAG_MATH:
    case GUMBO_TAG_TEMPLATE:
    case GUMBO_TAG_IFRAME:
    case GUMBO_TAG_FRAMESET:
    case GUMBO_TAG_FRAME:
    case GUMBO_TAG_OBJECT:
    case GUMBO_TAG_APPLET:
    case GUMBO_TAG_EMBED:
    case GUMBO_TAG_NOEMBED:
    case GUMBO_TAG_NOFRAMES:
    case GUMBO_TAG_NOSCRIPT:
    case GUMBO_TAG_XMP:
    case GUMBO_TAG_PLAINTEXT:
    case GUMBO_TAG_TITLE:
    case GUMBO_TAG_TEXTAREA:
    case GUMBO_TAG_SELECT:
    case GUMBO_TAG_HEAD:
    case GUMBO_TAG_META:
    case GUMBO_TAG_LINK:
    case GUMBO_TAG_BASE:
    case GUMBO_TAG_INPUT:
        return TElementRule::Drop;
    default:
        return TElementRule::Unwrap;
    }
}

bool IsVoid(GumboTag Tag)
{
    return Tag == GUMBO_TAG_BR || Tag == GUMBO_TAG_IMG;
}

// The name as the source spelled it ("DIV" stays "DIV"), when the source token
// is this element's own; otherwise the parser's lower-case name.
QByteArray SpelledName(const GumboStringPiece& Token, size_t Skip, const char* Name)
{
    const size_t length = std::strlen(Name);
    if (Token.length >= Skip + length && qstrnicmp(Token.data + Skip, Name, length) == 0) {
        const size_t end = Skip + length;
        const char next = end < Token.length ? Token.data[end] : '>';
        if (!std::isalnum(static_cast<unsigned char>(next)))
            return QByteArray(Token.data + Skip, qsizetype(length));
    }
    return QByteArray(Name);
}

void AppendEscaped(QByteArray& Out, const QByteArray& Value, char Quote)
{
    for (char c : Value) {
        switch (c) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '"':
            Out += Quote == '"' ? "&quot;" : "\"";
            break;
        case '\'':
            Out += Quote == '\'' ? "&#39;" : "'";
            break;
        default:
            Out += c;
        }
    }
}

bool FitsUnquoted(const QByteArray& Value)
{
    if (Value.isEmpty())
        return false;
    return std::none_of(Value.begin(), Value.end(), [](char c) {
        return static_cast<unsigned char>(c) <= ' ' || std::strchr("\"'=<>`&", c) != nullptr;
    });
}

// Text with &, <, > and the no-break space as entities, the way the fragments write them.
void AppendText(QByteArray& Out, const char* Text)
{
    for (const char* s = Text; *s; ++s) {
        switch (*s) {
        case '&':
            Out += "&amp;";
            break;
        case '<':
            Out += "&lt;";
            break;
        case '>':
            Out += "&gt;";
            break;
        case '\xC2':
            if (s[1] == '\xA0') {
                Out += "&nbsp;";
                ++s;
            } else {
                Out += *s;
            }
            break;
        case '\xE2':
            if (IsBidiOverride(s))
                s += 2;
            else
                Out += *s;
            break;
        default:
            Out += *s;
        }
    }
}

// The address as a browser reads its scheme: controls and blanks anywhere
// removed (browsers drop them at the ends and tabs and line breaks inside),
// backslashes as slashes, lower case.
QString SchemeView(const QString& Address)
{
    QString view;
    view.reserve(Address.size());
    for (QChar c : Address) {
        const char16_t u = c.unicode();
        if (u <= u' ' || u == 0x7F || IsBidiOverride(u))
            continue;
        view += u == u'\\' ? u'/' : c.toLower();
    }
    return view;
}

// The scheme, or an empty text for a relative address.
QStringView SchemeOf(const QString& View)
{
    for (qsizetype i = 0; i < View.size(); ++i) {
        const QChar c = View.at(i);
        if (c == u':')
            return QStringView(View).left(i);
        if (c == u'/' || c == u'?' || c == u'#')
            break;
    }
    return {};
}

} // namespace

THtmlSanitizer::THtmlSanitizer(const QString& FacePath, const QString& WaitImgFile)
    : FFaceFolder(QDir::cleanPath(QDir::fromNativeSeparators(FacePath)) + u'/'),
      FWaitImgFile(QDir::cleanPath(QDir::fromNativeSeparators(WaitImgFile)))
{}

bool THtmlSanitizer::IsOwnPicture(const QString& LocalFile) const
{
    const QString file = QDir::cleanPath(QDir::fromNativeSeparators(LocalFile));
    return (FFaceFolder.size() > 1 && file.startsWith(FFaceFolder, PathCase)) ||
           (!FWaitImgFile.isEmpty() && file.compare(FWaitImgFile, PathCase) == 0);
}

bool THtmlSanitizer::IsSafeLink(const QString& Address) const
{
    const QString view = SchemeView(Address);
    const QStringView scheme = SchemeOf(view);
    if (scheme.isEmpty()) // relative, but not "//host" (another server, or a share on Windows)
        return !view.isEmpty() && !view.startsWith(u"//");
    return scheme == u"http" || scheme == u"https";
}

bool THtmlSanitizer::IsSafePicture(const QString& Address) const
{
    if (IsSafeLink(Address))
        return true;
    const QString view = SchemeView(Address);
    const QStringView scheme = SchemeOf(view);
    if (scheme == u"file")
        return IsOwnPicture(QUrl(Address.trimmed()).toLocalFile());
    if (scheme.size() == 1) // a drive letter
        return IsOwnPicture(Address.trimmed());
    return false;
}

// Attributes of the allowed elements. A null result drops the attribute.
QString THtmlSanitizer::AllowedValue(int Tag, const QByteArray& Name, const QString& Value) const
{
    if (Name == "id")
        return Value;
    if (Name == "style")
        return SafeStyle(Value);
    switch (Tag) {
    case GUMBO_TAG_A:
        if (Name == "href")
            return IsSafeLink(Value) ? Value : QString();
        if (Name == "target")
            return Value.compare(u"_blank", Qt::CaseInsensitive) == 0 ? Value : QString();
        break;
    case GUMBO_TAG_IMG:
        if (Name == "src")
            return IsSafePicture(Value) ? Value : QString();
        if (Name == "border" || Name == "width" || Name == "height")
            return Value;
        // The one handler the fragments write: a picture that cannot be loaded shows "errorimg.gif".
        if (Name == "onerror")
            return Value == u"this.src=\"errorimg.gif\"" ? Value : QString();
        break;
    case GUMBO_TAG_FONT:
        if (Name == "color" || Name == "face" || Name == "size")
            return Value;
        break;
    default:
        break;
    }
    return QString();
}

// Attributes in source order, each quoted as in the source when that can carry
// the value, so the fragments' own markup is written back byte for byte.
void THtmlSanitizer::WriteStartTag(QByteArray& Out, const GumboInternalNode& Node,
                                   const QByteArray& Source) const
{
    const GumboElement& element = Node.v.element;
    Out += '<';
    Out += SpelledName(element.original_tag, 1, gumbo_normalized_tagname(element.tag));
    for (unsigned i = 0; i < element.attributes.length; ++i) {
        const auto* attribute = static_cast<const GumboAttribute*>(element.attributes.data[i]);
        if (attribute->attr_namespace != GUMBO_ATTR_NAMESPACE_NONE)
            continue;
        const QByteArray name(attribute->name);
        const QString value =
            AllowedValue(element.tag, name, WithoutBidiOverrides(QString::fromUtf8(attribute->value)));
        if (value.isNull())
            continue;
        Out += ' ';
        Out += SpelledName(attribute->original_name, 0, attribute->name);
        const QByteArray text = value.toUtf8();
        const GumboStringPiece& written = attribute->original_value;
        const char quote = written.length > 0 && (written.data[0] == '"' || written.data[0] == '\'')
                               ? written.data[0]
                               : (written.length > 0 && FitsUnquoted(text) ? '\0' : '"');
        if (written.length == 0 && text.isEmpty())
            continue; // written without a value, as in the source
        Out += '=';
        if (quote)
            Out += quote;
        AppendEscaped(Out, text, quote);
        if (quote)
            Out += quote;
    }
    Out += '>';
    // An "</img>" after a picture means nothing to an HTML parser; the fragments
    // write one, so it is kept where it stands.
    if (element.tag == GUMBO_TAG_IMG && element.original_tag.length > 0) {
        const char* after = element.original_tag.data + element.original_tag.length;
        if (after + 6 <= Source.constData() + Source.size() && qstrnicmp(after, "</img>", 6) == 0)
            Out.append(after, 6);
    }
}

// Iterative, so no nesting depth can exhaust the stack.
void THtmlSanitizer::WriteChildren(QByteArray& Out, const GumboInternalNode& Root,
                                   const QByteArray& Source) const
{
    struct TStep
    {
        const GumboNode* Node;
        bool Close;
    };
    std::vector<TStep> steps;
    const auto pushChildren = [&steps](const GumboNode& node) {
        const GumboVector& children = node.v.element.children;
        for (unsigned i = children.length; i > 0; --i)
            steps.push_back({static_cast<const GumboNode*>(children.data[i - 1]), false});
    };
    pushChildren(Root);
    while (!steps.empty()) {
        const TStep step = steps.back();
        steps.pop_back();
        const GumboNode& node = *step.Node;
        if (step.Close) {
            Out += "</";
            Out +=
                SpelledName(node.v.element.original_end_tag, 2, gumbo_normalized_tagname(node.v.element.tag));
            Out += '>';
            continue;
        }
        switch (node.type) {
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_WHITESPACE:
            AppendText(Out, node.v.text.text);
            break;
        case GUMBO_NODE_ELEMENT:
            switch (RuleFor(node.v.element)) {
            case TElementRule::Keep:
                WriteStartTag(Out, node, Source);
                if (!IsVoid(node.v.element.tag)) {
                    steps.push_back({&node, true});
                    pushChildren(node);
                }
                break;
            case TElementRule::Unwrap:
                pushChildren(node);
                break;
            case TElementRule::Drop:
                break;
            }
            break;
        default: // comments, CDATA, templates
            break;
        }
    }
}

QString THtmlSanitizer::Sanitize(const QString& Html) const
{
    if (Html.size() > MaxHtmlLength)
        return WithoutBidiOverrides(Html).toHtmlEscaped();
    // Without a "<" no element can come into being: entities and text only, the
    // common case of a chat line, need no parse.
    if (!Html.contains(QLatin1Char('<')))
        return WithoutBidiOverrides(Html);
    const QByteArray source = Html.toUtf8();
    GumboOptions options = kGumboDefaultOptions;
    // Parsed as the content of a DIV, which is where the views put it.
    options.fragment_context = GUMBO_TAG_DIV;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    options.max_errors = 0;
    thread_local TGumboArena arena;
    options.allocator = &TGumboArena::AllocateFor;
    options.deallocator = &TGumboArena::Release;
    options.userdata = &arena;
    GumboOutput* output = gumbo_parse_with_options(&options, source.constData(), size_t(source.size()));
    QByteArray out;
    out.reserve(source.size() + 16);
    if (output && output->root)
        WriteChildren(out, *output->root, source);
    if (output)
        gumbo_destroy_output(&options, output);
    arena.Reset();
    return QString::fromUtf8(out);
}
