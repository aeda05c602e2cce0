/*
 * Converts text to and from one configured code page, with a shortcut for pure ASCII. The
 * constructor maps the setting through EncodingNameFor, falls back to DefaultCodePage when that
 * gives nothing, and builds stateless converters for the resulting name. Copying rebuilds the
 * converters from the name and carries over no converter state. Encode and Decode bypass the
 * converters when every unit is below 0x80, going through Latin-1, which maps those units one to
 * one.
 */
#include "AnsiCodec.h"

namespace {

bool IsAscii(QStringView text)
{
    // Stops at the first unit of 0x80 or above.
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

bool IsAscii(QByteArrayView bytes)
{
    for (char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

AnsiCodec::AnsiCodec(const QString& codePage)
{
    FName = EncodingNameFor(codePage);
    if (FName.isEmpty())
        FName = DefaultCodePage();
    const QByteArray name = FName.toLatin1();
    // Stateless means each Encode or Decode call stands alone, and no partial multibyte sequence
    // carries over to the next call.
    FEncoder = QStringEncoder(name.constData(), QStringConverter::Flag::Stateless);
    FDecoder = QStringDecoder(name.constData(), QStringConverter::Flag::Stateless);
}

AnsiCodec& AnsiCodec::operator=(const AnsiCodec& other)
{
    if (this != &other) {
        // Fresh converters are built from the other's name and moved in, so both objects end up
        // with the same encoding but separate converters.
        AnsiCodec copy(other.FName);
        FName = copy.FName;
        FEncoder = std::move(copy.FEncoder);
        FDecoder = std::move(copy.FDecoder);
    }
    return *this;
}

// Examples: " 936 " gives "GBK", "1251" gives empty because numeric settings outside the table are
// rejected, and "cp936" gives "GBK". Any other text is returned as written when QStringEncoder
// accepts it.
QString AnsiCodec::EncodingNameFor(const QString& setting)
{
    const QString s = setting.trimmed();
    if (s.isEmpty())
        return QString();
    bool numeric = false;
    const int number = s.toInt(&numeric);
    if (numeric) {
        switch (number) {
        case 936:
            return QStringLiteral("GBK");
        case 54936:
            return QStringLiteral("GB18030");
        case 950:
            return QStringLiteral("Big5");
        case 932:
            return QStringLiteral("Shift_JIS");
        case 949:
            return QStringLiteral("windows-949");
        case 1252:
            return QStringLiteral("windows-1252");
        case 65001:
            return QStringLiteral("UTF-8");
        default:
            return QString();
        }
    }
    if (s.compare(QLatin1String("cp936"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("GBK");
    const QByteArray name = s.toLatin1();
    // A name that the converters reject comes back empty, and the constructor then falls back to
    // the default.
    if (!QStringEncoder(name.constData()).isValid())
        return QString();
    return s;
}

QByteArray AnsiCodec::Encode(QStringView text)
{
    // ASCII-only text skips the converter: toLatin1 yields the same bytes.
    if (IsAscii(text))
        return text.toLatin1();
    return FEncoder.encode(text);
}

QString AnsiCodec::Decode(QByteArrayView bytes)
{
    if (IsAscii(bytes))
        return QString::fromLatin1(bytes);
    return FDecoder.decode(bytes);
}
