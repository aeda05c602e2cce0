/*
 * Builds one flat JSON object into FText, member by member. BeginMember opens with a brace or
 * separates with a comma, each Add writes its key and value, and Text adds the closing brace.
 * Values are not checked: AddRaw inserts its text as it is, so that text must already be one JSON
 * value.
 */
#include "TJsonWriter.h"

void TJsonWriter::AppendString(QString& out, QStringView value)
{
    out += QLatin1Char('"');
    qsizetype runStart = 0;
    // Stretches that need no escape are copied in one piece. For a"b the run a, then \" and then b
    // are appended.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t c = value[i].unicode();
        const char* escape = nullptr;
        switch (c) {
        case u'"':
            escape = "\\\"";
            break;
        case u'\\':
            escape = "\\\\";
            break;
        case u'/':
            escape = "\\/";
            break;
        case 0:
            escape = "\\u0000";
            break;
        default:
            continue;
        }
        out += value.mid(runStart, i - runStart);
        out += QLatin1String(escape);
        runStart = i + 1;
    }
    out += value.mid(runStart);
    out += QLatin1Char('"');
}

void TJsonWriter::BeginMember(const char* name)
{
    FText += FText.isEmpty() ? QLatin1Char('{') : QLatin1Char(',');
    AppendString(FText, QString::fromLatin1(name));
    FText += QLatin1Char(':');
}

TJsonWriter& TJsonWriter::AddText(const char* name, QStringView value)
{
    BeginMember(name);
    AppendString(FText, value);
    return *this;
}

TJsonWriter& TJsonWriter::AddInt(const char* name, qint64 value)
{
    BeginMember(name);
    FText += QString::number(value);
    return *this;
}

TJsonWriter& TJsonWriter::AddBool(const char* name, bool value)
{
    BeginMember(name);
    FText += value ? QLatin1String("true") : QLatin1String("false");
    return *this;
}

TJsonWriter& TJsonWriter::AddRaw(const char* name, QStringView json)
{
    BeginMember(name);
    FText += json;
    return *this;
}
