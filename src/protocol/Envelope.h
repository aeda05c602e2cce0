#pragma once

#include <QString>

// The outer object of every exchange: the code, the inner object as JSON text
// and the client's protocol version.
struct TEnvelope
{
    int Code = 0;
    QString Data;
    int Version = 0;
};

QString BuildEnvelope(int code, QStringView data);

// False when the text is not a JSON object; absent members read as 0 or empty.
bool ParseEnvelope(const QString& text, TEnvelope& envelope);
