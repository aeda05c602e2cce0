#pragma once

#include <QtGlobal>
#include <vector>

// One parsed JSON value. Strings and member names are kept as spans of the
// source text and unescaped only when read.
struct TJsonNode
{
    enum Kind : quint8
    {
        Null,
        Bool,
        Integer,
        Real,
        String,
        Array,
        Object
    };

    Kind kind = Null;
    bool escaped = false;    // the string span holds escape sequences
    bool keyEscaped = false; // the member name span holds escape sequences
    union {
        bool boolean;
        qint64 integer;
        double real;
    };
    qsizetype begin = 0; // string span (between the quotes) or number span
    qsizetype length = 0;
    qsizetype keyBegin = 0; // member name span, for members of an object
    qsizetype keyLength = 0;
    std::vector<TJsonNode> children; // array items or object members

    TJsonNode() : integer(0) {}
};
