#pragma once

#include <QString>

// Writes one flat JSON object by the system's rules: compact, and inside strings
// only the quotation mark, reverse solidus, solidus and the 0 character are
// escaped; every other character (line breaks and Chinese included) stays raw.
class TJsonWriter
{
public:
    TJsonWriter& AddText(const char* name, QStringView value);
    TJsonWriter& AddInt(const char* name, qint64 value);
    TJsonWriter& AddBool(const char* name, bool value);
    // A value that is already JSON text (an array or object written elsewhere).
    TJsonWriter& AddRaw(const char* name, QStringView json);

    QString Text() const { return FText.isEmpty() ? QStringLiteral("{}") : FText + QLatin1Char('}'); }

    static void AppendString(QString& out, QStringView value);

private:
    void BeginMember(const char* name);

    QString FText;
};
