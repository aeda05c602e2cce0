#pragma once

#include "TJsonNode.h"
#include "TJsonObject.h"

#include <QString>

// Parses one JSON text and owns the result. Accepts what the system's writer
// produces, raw control characters inside strings included.
class TJsonReader
{
public:
    // False when the text is not one well-formed JSON value.
    bool Parse(const QString& text);

    bool IsObject() const { return FRoot.kind == TJsonNode::Object; }
    bool IsArray() const { return FRoot.kind == TJsonNode::Array; }
    // The root object; an empty object when the root is something else.
    TJsonObject Root() const;
    // The root array; empty when the root is something else.
    TJsonArray RootArray() const;

    // Unescapes a string span of source.
    static QString Unescape(QStringView span);

    static constexpr int MaxDepth = 64;

private:
    QString FSource;
    TJsonNode FRoot;
};
