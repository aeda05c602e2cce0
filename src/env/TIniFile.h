#pragma once

#include "AnsiCodec.h"

#include <QString>

// Reads and writes Windows profile files ("[Section]" lines, "Key=Value" lines)
// the way the Windows profile functions do, so files shared with older
// installations keep working: names compare without regard to case, text is in
// the ANSI code page, anything missing or unreadable yields the caller's default.
// Nothing is cached: every call opens the file, and every write replaces it
// atomically, leaving all other lines byte for byte as they were.
class TIniFile
{
public:
    explicit TIniFile(const QString& fileName, const QString& codePage = AnsiCodec::DefaultCodePage());

    QString FileName() const { return FFileName; }

    QString ReadString(const QString& Section, const QString& Ident, const QString& Default) const;
    // Decimal, or hexadecimal with "0x" or "$" as older hand-edited files have.
    int ReadInteger(const QString& Section, const QString& Ident, int Default) const;
    // Read as an integer: non-zero is true.
    bool ReadBool(const QString& Section, const QString& Ident, bool Default) const;

    // False when nothing was written: the file cannot be read or replaced, or a
    // name or value would break the file's lines (line breaks, "=" in a key, "]"
    // in a section) or cannot be represented in the code page.
    bool WriteString(const QString& Section, const QString& Ident, const QString& Value);
    bool WriteInteger(const QString& Section, const QString& Ident, int Value);
    bool WriteBool(const QString& Section, const QString& Ident, bool Value);

private:
    QString FFileName;
    QString FCodePage;
};
