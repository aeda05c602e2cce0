#pragma once

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringEncoder>

// Converts between Unicode and the installation's ANSI code page (GBK, code
// page 936, unless configured otherwise). Used for the wire text and the option
// files. A character the code page cannot represent becomes '?'.
// Not thread-safe: each thread keeps its own instance.
class AnsiCodec
{
public:
    explicit AnsiCodec(const QString& codePage = DefaultCodePage());

    AnsiCodec(const AnsiCodec& other) : AnsiCodec(other.FName) {}
    AnsiCodec& operator=(const AnsiCodec& other);

    QByteArray Encode(QStringView text);
    QString Decode(QByteArrayView bytes);

    // The encoding actually used (falls back to GBK for an unknown setting).
    QString Name() const { return FName; }

    static QString DefaultCodePage() { return QStringLiteral("GBK"); }
    // Maps a setting ("936", "cp936", "GBK", "65001", "UTF-8"...) to an
    // encoding name the converters know; empty when it is not recognised.
    static QString EncodingNameFor(const QString& setting);

private:
    QString FName;
    QStringEncoder FEncoder;
    QStringDecoder FDecoder;
};
