/*
 * Parses JSON by recursive descent into a tree of TJsonNode records that point back into the
 * reader's own copy of the text. Strings and keys are kept as a begin offset, a length and an
 * escaped flag, and Unescape decodes them only when they are read; numbers, booleans and null are
 * converted during the parse. Parse owns both the copy and the root, and Root and RootArray hand
 * out views holding pointers into them. Those views therefore depend on the reader, and a later
 * Parse replaces what they point at.
 */
#include "TJsonReader.h"

namespace {

// Holds only a view of the text and a cursor. Each step advances FPos past what it accepted, and
// returns false at the first character it cannot accept.
class Parser
{
public:
    explicit Parser(QStringView text) : FText(text) {}

    // Whitespace may surround the value, but anything else after it fails the document. For "{} x"
    // the value ends at offset 2, SkipBlanks stops at 3, and 3 differs from the size 4.
    bool ParseDocument(TJsonNode& root)
    {
        SkipBlanks();
        if (!ParseValue(root, 0))
            return false;
        SkipBlanks();
        return FPos == FText.size();
    }

private:
    // Only these four JSON whitespace characters are skipped; any other space character stays in
    // place and then fails wherever a token is expected.
    void SkipBlanks()
    {
        while (FPos < FText.size()) {
            const char16_t c = FText[FPos].unicode();
            if (c != u' ' && c != u'\t' && c != u'\n' && c != u'\r')
                break;
            ++FPos;
        }
    }

    bool Consume(char16_t c)
    {
        if (FPos < FText.size() && FText[FPos].unicode() == c) {
            ++FPos;
            return true;
        }
        return false;
    }

    // Matches the whole literal before moving FPos, so a partial match such as "tru" leaves the
    // position unchanged and reports false.
    bool ConsumeWord(const char16_t* word)
    {
        qsizetype p = FPos;
        for (; *word; ++word, ++p)
            if (p >= FText.size() || FText[p].unicode() != *word)
                return false;
        FPos = p;
        return true;
    }

    // A string body: raw characters are accepted (the writer leaves control
    // characters raw); escape sequences are checked here and decoded on read.
    bool ParseString(qsizetype& begin, qsizetype& length, bool& escaped)
    {
        if (!Consume(u'"'))
            return false;
        // begin and length cover the body between the quotes with its escapes still in place;
        // escaped tells the reader whether Unescape is needed.
        begin = FPos;
        escaped = false;
        while (FPos < FText.size()) {
            const char16_t c = FText[FPos].unicode();
            if (c == u'"') {
                length = FPos - begin;
                ++FPos;
                return true;
            }
            if (c == u'\\') {
                escaped = true;
                if (++FPos >= FText.size())
                    return false;
                const char16_t e = FText[FPos].unicode();
                if (e == u'u') {
                    // FPos is on the u here, so the four digits at FPos+1 to FPos+4 must all lie
                    // inside the text. FPos is then left on the last digit, and the shared
                    // increment below steps past it.
                    if (FPos + 4 >= FText.size())
                        return false;
                    for (int i = 1; i <= 4; ++i)
                        if (!isxdigit(FText[FPos + i].toLatin1()) || FText[FPos + i].unicode() > 0x7f)
                            return false;
                    FPos += 4;
                } else if (!(e == u'"' || e == u'\\' || e == u'/' || e == u'b' || e == u'f' || e == u'n' ||
                             e == u'r' || e == u't')) {
                    return false;
                }
            }
            // This also steps past the character after a backslash, so an escaped quote never ends
            // the string.
            ++FPos;
        }
        // Reaching the end of the text without a closing quote fails.
        return false;
    }

    bool ParseNumber(TJsonNode& node)
    {
        // The grammar is: an optional minus, at least one digit, an optional fraction with at
        // least one digit, and an optional exponent with an optional sign and at least one digit.
        // So "+1", a bare "-", "1." and ".5" all fail, while leading zeros as in "007" are
        // accepted.
        const qsizetype start = FPos;
        Consume(u'-');
        auto digits = [this] {
            const qsizetype from = FPos;
            while (FPos < FText.size() && FText[FPos].unicode() >= u'0' && FText[FPos].unicode() <= u'9')
                ++FPos;
            return FPos - from;
        };
        if (digits() == 0)
            return false;
        bool integral = true;
        if (Consume(u'.')) {
            integral = false;
            if (digits() == 0)
                return false;
        }
        if (Consume(u'e') || Consume(u'E')) {
            integral = false;
            if (!Consume(u'+'))
                Consume(u'-');
            if (digits() == 0)
                return false;
        }
        // The source span is recorded too, so the number's own text stays reachable from the node.
        node.begin = start;
        node.length = FPos - start;
        const QStringView span = FText.mid(start, FPos - start);
        bool ok = false;
        // A whole number that does not fit in qint64 falls through to double. For example,
        // "9223372036854775808" fails toLongLong and is stored as a Real of about 9.22e18.
        if (integral) {
            node.integer = span.toLongLong(&ok);
            if (ok) {
                node.kind = TJsonNode::Integer;
                return true;
            }
        }
        node.real = span.toDouble(&ok);
        node.kind = TJsonNode::Real;
        return ok;
    }

    // Chooses the parser by the first character alone; anything unlisted goes to ParseNumber,
    // which fails unless it starts a number. Depth counts container levels, and the root object or
    // array is level 1.
    bool ParseValue(TJsonNode& node, int depth)
    {
        if (FPos >= FText.size())
            return false;
        switch (FText[FPos].unicode()) {
        case u'{':
            return ParseObject(node, depth + 1);
        case u'[':
            return ParseArray(node, depth + 1);
        case u'"':
            node.kind = TJsonNode::String;
            return ParseString(node.begin, node.length, node.escaped);
        case u't':
            node.kind = TJsonNode::Bool;
            node.boolean = true;
            return ConsumeWord(u"true");
        case u'f':
            node.kind = TJsonNode::Bool;
            node.boolean = false;
            return ConsumeWord(u"false");
        case u'n':
            node.kind = TJsonNode::Null;
            return ConsumeWord(u"null");
        default:
            return ParseNumber(node);
        }
    }

    bool ParseObject(TJsonNode& node, int depth)
    {
        // With MaxDepth 64, 64 nested containers parse and a 65th fails the whole document, which
        // bounds the recursion.
        if (depth > TJsonReader::MaxDepth)
            return false;
        node.kind = TJsonNode::Object;
        ++FPos; // '{'
        SkipBlanks();
        if (Consume(u'}'))
            return true;
        node.children.reserve(16);
        for (;;) {
            SkipBlanks();
            // Each member node carries both its key span and its value, so an object's children
            // are its members in source order; a repeated key simply adds another child.
            TJsonNode& member = node.children.emplace_back();
            if (!ParseString(member.keyBegin, member.keyLength, member.keyEscaped))
                return false;
            SkipBlanks();
            if (!Consume(u':'))
                return false;
            SkipBlanks();
            if (!ParseValue(member, depth))
                return false;
            SkipBlanks();
            if (Consume(u'}'))
                return true;
            // After a comma another member must follow, so {"a":1,} fails when ParseString meets
            // the closing brace.
            if (!Consume(u','))
                return false;
        }
    }

    bool ParseArray(TJsonNode& node, int depth)
    {
        if (depth > TJsonReader::MaxDepth)
            return false;
        node.kind = TJsonNode::Array;
        ++FPos; // '['
        SkipBlanks();
        if (Consume(u']'))
            return true;
        for (;;) {
            SkipBlanks();
            if (!ParseValue(node.children.emplace_back(), depth))
                return false;
            SkipBlanks();
            if (Consume(u']'))
                return true;
            // A trailing comma fails as well: in [1,] the closing bracket reaches ParseNumber,
            // which finds no digit.
            if (!Consume(u','))
                return false;
        }
    }

    QStringView FText;
    qsizetype FPos = 0;
};

// Expects a character already checked as a hex digit; anything outside 0-9 and a-f is treated as
// an upper-case A-F.
int HexValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return c - u'A' + 10;
}

} // namespace

bool TJsonReader::Parse(const QString& text)
{
    // The text is copied into the reader first and the parser runs over that copy, so every offset
    // stored in the nodes refers to FSource, which lives as long as the reader.
    FSource = text;
    FRoot = TJsonNode();
    if (Parser(FSource).ParseDocument(FRoot))
        return true;
    // A failed parse drops any partly built tree, so nothing from the rejected text stays
    // reachable through the root.
    FRoot = TJsonNode();
    return false;
}

TJsonObject TJsonReader::Root() const
{
    // A shared empty object node, built once, lets Root always return a usable view: on a
    // non-object root every member reads as absent instead of reaching into an array or scalar.
    static const TJsonNode empty = [] {
        TJsonNode node;
        node.kind = TJsonNode::Object;
        return node;
    }();
    return TJsonObject(&FSource, IsObject() ? &FRoot : &empty);
}

TJsonArray TJsonReader::RootArray() const
{
    return IsArray() ? TJsonArray(&FSource, &FRoot) : TJsonArray();
}

QString TJsonReader::Unescape(QStringView span)
{
    QString out;
    out.reserve(span.size());
    const QChar* const data = span.data();
    const qsizetype size = span.size();
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (data[i].unicode() != u'\\' || i + 1 >= size)
            continue;
        out.append(data + runStart, i - runStart);
        const char16_t e = data[++i].unicode();
        switch (e) {
        case u'b':
            out += QChar(u'\b');
            break;
        case u'f':
            out += QChar(u'\f');
            break;
        case u'n':
            out += QChar(u'\n');
            break;
        case u'r':
            out += QChar(u'\r');
            break;
        case u't':
            out += QChar(u'\t');
            break;
        case u'u':
            if (i + 4 < size) {
                char16_t code = 0;
                for (int k = 1; k <= 4; ++k)
                    code = char16_t(code * 16 + HexValue(data[i + k].unicode()));
                out += QChar(code);
                i += 4;
            }
            break;
        default: // '"', '\\', '/'
            out += QChar(e);
            break;
        }
        // The next literal run begins after the last character this escape consumed.
        runStart = i + 1;
    }
    out.append(data + runStart, size - runStart);
    return out;
}
