/*
 * Wraps a protocol code and an inner JSON text into the outer object
 * {"protocol":code,"data":"...","version":ProtocolVersion} and reads it back. The data is written
 * as a JSON string value, so the inner object travels escaped, and ParseEnvelope returns it as
 * text that needs a second parse.
 */
#include "Envelope.h"

#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"

QString BuildEnvelope(int code, QStringView data)
{
    QString text;
    // Reserves room for the data, one eighth more for escapes and 48 for the fixed parts. For
    // example, 800 characters of data reserve 948.
    text.reserve(data.size() + data.size() / 8 + 48);
    text += QLatin1String("{\"protocol\":");
    text += QString::number(code);
    text += QLatin1String(",\"data\":");
    TJsonWriter::AppendString(text, data);
    text += QLatin1String(",\"version\":");
    text += QString::number(ProtocolVersion);
    text += QLatin1Char('}');
    return text;
}

bool ParseEnvelope(const QString& text, TEnvelope& envelope)
{
    TJsonReader reader;
    if (!reader.Parse(text) || !reader.IsObject())
        return false;
    const TJsonObject root = reader.Root();
    // Int also accepts numeric strings and reads a missing member as 0, so an envelope with no
    // code still parses, with Code 0.
    envelope.Code = int(root.Int("protocol"));
    envelope.Data = root.Text("data");
    envelope.Version = int(root.Int("version"));
    return true;
}
