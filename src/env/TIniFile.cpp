/*
 * Reads and writes profile files by reloading the whole file as raw byte lines on every call. The
 * code page's codec decodes lines only to recognise sections and keys; writes replace or add
 * exactly one line and keep every other byte. Load yields the lines and the line-break style. Find
 * walks them with Parse to locate the first matching section, its first matching entry and its
 * last entry. WriteString edits the line list at those positions and saves it through QSaveFile.
 * Integer and bool reads parse the string value.
 */
#include "TIniFile.h"

#include "EnvLog.h"

#include <QFile>
#include <QList>
#include <QSaveFile>

#include <optional>

namespace {

// Stripped only while the first line is parsed; the raw bytes keep it, so a write preserves the
// mark.
const QByteArray Utf8Bom("\xEF\xBB\xBF");

// The file as byte lines split at '\n'. Each line keeps its own '\r' so lines
// we do not touch are written back unchanged; the last element is always the
// empty rest after the final line break.
struct TRawFile
{
    // A missing or empty file is just the empty rest, so the first write creates the file; Crlf
    // starts true, so new files get CRLF breaks.
    QList<QByteArray> Lines{QByteArray()};
    bool Crlf = true;
};

struct TParsedLine
{
    enum TKind
    {
        Other,
        Section,
        Entry
    };
    TKind Kind = Other;
    QString Name;
    QString Value;
};

std::optional<TRawFile> Load(const QString& fileName)
{
    TRawFile raw;
    QFile file(fileName);
    if (!file.exists())
        return raw;
    if (!file.open(QIODevice::ReadOnly)) {
        qCInfo(lcEnv) << "cannot read" << fileName << file.errorString();
        return std::nullopt;
    }
    const QByteArray content = file.readAll();
    if (content.isEmpty())
        return raw;
    const qsizetype firstBreak = content.indexOf('\n');
    // The first break sets the style: "a\r\nb" gives CRLF, "a\nb" gives LF, a file without any
    // break gives CRLF, and one starting with "\n" gives LF.
    raw.Crlf = firstBreak < 0 || (firstBreak > 0 && content.at(firstBreak - 1) == '\r');
    // For example, "[S]\r\nk=v\r\n" splits into "[S]\r", "k=v\r" and the empty rest "".
    raw.Lines = content.split('\n');
    if (!raw.Lines.back().isEmpty()) {
        // Edits may add lines after the last one, so it gets its line break now.
        if (raw.Crlf)
            raw.Lines.back() += '\r';
        raw.Lines.append(QByteArray());
    }
    return raw;
}

bool IsQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

TParsedLine Parse(QByteArray line, bool first, AnsiCodec& codec)
{
    if (line.endsWith('\r'))
        line.chop(1);
    if (first && line.startsWith(Utf8Bom))
        line.remove(0, Utf8Bom.size());
    const QString text = codec.Decode(line).trimmed();
    TParsedLine parsed;
    // A heading's name runs to the first "]", or to the end when there is none: "[ Main " gives
    // "Main".
    if (text.startsWith(u'[')) {
        qsizetype end = text.indexOf(u']');
        if (end < 0)
            end = text.size();
        parsed.Kind = TParsedLine::Section;
        parsed.Name = text.mid(1, end - 1).trimmed();
        return parsed;
    }
    const qsizetype equals = text.indexOf(u'=');
    // No "=" (-1) or a key of nothing before it (0, also " =x" after trimming) makes the line
    // Other.
    if (equals <= 0)
        return parsed;
    parsed.Kind = TParsedLine::Entry;
    parsed.Name = text.left(equals).trimmed();
    parsed.Value = text.mid(equals + 1).trimmed();
    // Windows drops one pair of quotes around a value.
    if (parsed.Value.size() >= 2 && IsQuote(parsed.Value.front()) &&
        parsed.Value.back() == parsed.Value.front())
        parsed.Value = parsed.Value.mid(1, parsed.Value.size() - 2);
    return parsed;
}

bool SameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section and one of its entries sit in the file (-1 when absent).
struct TLocation
{
    qsizetype Section = -1;
    qsizetype Entry = -1;
    qsizetype LastEntry = -1;
    QString EntryName;
    QString Value;
};

// As Windows does, only the first section of a name counts, and its first entry of a name.
TLocation Find(const TRawFile& raw, const QString& section, const QString& ident, AnsiCodec& codec)
{
    TLocation at;
    const QString wantedSection = section.trimmed();
    const QString wantedIdent = ident.trimmed();
    // The empty rest after the final break is never parsed.
    const qsizetype count = raw.Lines.size() - 1;
    for (qsizetype i = 0; i < count; ++i) {
        const TParsedLine line = Parse(raw.Lines.at(i), i == 0, codec);
        if (line.Kind == TParsedLine::Section) {
            // The next heading after the matched section ends the search, so a later section of
            // the same name is never read or written.
            if (at.Section >= 0)
                break;
            if (SameName(line.Name, wantedSection)) {
                at.Section = i;
                // LastEntry starts at the heading, so a key added to an empty section goes right
                // below it. Blank and comment lines do not move LastEntry, so a new key goes
                // before any trailing blank lines.
                at.LastEntry = i;
            }
        } else if (line.Kind == TParsedLine::Entry && at.Section >= 0) {
            at.LastEntry = i;
            if (at.Entry < 0 && SameName(line.Name, wantedIdent)) {
                at.Entry = i;
                at.EntryName = line.Name;
                at.Value = line.Value;
            }
        }
    }
    return at;
}

bool HasLineBreakOrNul(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n') || text.contains(QChar(0));
}

bool Representable(const QString& text, AnsiCodec& codec)
{
    // Text that does not come back unchanged after encoding and decoding is refused rather than
    // written altered.
    return codec.Decode(codec.Encode(text)) == text;
}

std::optional<int> ParseInteger(const QString& text)
{
    bool ok = false;
    int value = 0;
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        value = static_cast<int>(text.mid(2).toUInt(&ok, 16));
    else if (text.startsWith(u'$'))
        value = static_cast<int>(text.mid(1).toUInt(&ok, 16));
    else
        value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

TIniFile::TIniFile(const QString& fileName, const QString& codePage)
    : FFileName(fileName), FCodePage(codePage)
{}

QString TIniFile::ReadString(const QString& Section, const QString& Ident, const QString& Default) const
{
    const std::optional<TRawFile> raw = Load(FFileName);
    if (!raw)
        return Default;
    AnsiCodec codec(FCodePage);
    const TLocation at = Find(*raw, Section, Ident, codec);
    // A key that is present with an empty value returns "", not Default.
    return at.Entry < 0 ? Default : at.Value;
}

int TIniFile::ReadInteger(const QString& Section, const QString& Ident, int Default) const
{
    // The empty default makes a missing key fail to parse, so Default is returned.
    const QString text = ReadString(Section, Ident, QString());
    return ParseInteger(text).value_or(Default);
}

bool TIniFile::ReadBool(const QString& Section, const QString& Ident, bool Default) const
{
    // "2" reads as true; text such as "true" does not parse and yields Default.
    return ReadInteger(Section, Ident, Default ? 1 : 0) != 0;
}

bool TIniFile::WriteString(const QString& Section, const QString& Ident, const QString& Value)
{
    const QString section = Section.trimmed();
    const QString ident = Ident.trimmed();
    AnsiCodec codec(FCodePage);
    if (section.isEmpty() || ident.isEmpty() || HasLineBreakOrNul(section) || HasLineBreakOrNul(ident) ||
        HasLineBreakOrNul(Value) || section.contains(u']') || ident.contains(u'=') ||
        ident.startsWith(u'[') || !Representable(section, codec) || !Representable(ident, codec) ||
        !Representable(Value, codec)) {
        qCInfo(lcEnv) << "refused to write" << section << ident << "to" << FFileName;
        return false;
    }

    std::optional<TRawFile> raw = Load(FFileName);
    if (!raw)
        return false;
    // Added lines follow the file's style: the "\r" precedes the '\n' that the join inserts.
    const QByteArray lineEnd = raw->Crlf ? QByteArray("\r") : QByteArray();
    const TLocation at = Find(*raw, section, ident, codec);
    if (at.Entry >= 0) {
        // Keep the key as the file spells it; only the value changes.
        QByteArray& line = raw->Lines[at.Entry];
        // A replaced line keeps its own ending, even in a file with mixed breaks.
        const QByteArray oldEnd = line.endsWith('\r') ? QByteArray("\r") : QByteArray();
        line = codec.Encode(at.EntryName) + '=' + codec.Encode(Value) + oldEnd;
    } else if (at.Section >= 0) {
        raw->Lines.insert(at.LastEntry + 1, codec.Encode(ident) + '=' + codec.Encode(Value) + lineEnd);
    } else {
        const qsizetype end = raw->Lines.size() - 1;
        // Both lines are inserted at the same index in reverse order, so the heading lands above
        // the key, just before the empty rest.
        raw->Lines.insert(end, codec.Encode(ident) + '=' + codec.Encode(Value) + lineEnd);
        raw->Lines.insert(end, '[' + codec.Encode(section) + ']' + lineEnd);
    }

    QSaveFile file(FFileName);
    // Joining on '\n' restores the original bytes; if the commit fails, the old file stays as it
    // was.
    if (!file.open(QIODevice::WriteOnly) || file.write(raw->Lines.join('\n')) < 0 || !file.commit()) {
        qCInfo(lcEnv) << "cannot write" << FFileName << file.errorString();
        return false;
    }
    return true;
}

bool TIniFile::WriteInteger(const QString& Section, const QString& Ident, int Value)
{
    return WriteString(Section, Ident, QString::number(Value));
}

bool TIniFile::WriteBool(const QString& Section, const QString& Ident, bool Value)
{
    return WriteString(Section, Ident, Value ? QStringLiteral("1") : QStringLiteral("0"));
}
