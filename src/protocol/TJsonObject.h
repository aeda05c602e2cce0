#pragma once

#include <QString>

struct TJsonNode;
class TJsonArray;

// Reads the members of a parsed object by the system's rules: an absent member
// reads as 0, empty or false; an integer may arrive as a number or as decimal
// text; a text member that arrives as a number reads as its decimal text.
// A view: valid while the TJsonReader it came from lives.
class TJsonObject
{
public:
    TJsonObject() = default;
    TJsonObject(const QString* source, const TJsonNode* node) : FSource(source), FNode(node) {}

    bool Has(QLatin1String name) const { return Find(name) != nullptr; }
    QString Text(QLatin1String name) const;
    qint64 Int(QLatin1String name) const;
    double Number(QLatin1String name) const;
    bool Bool(QLatin1String name) const;
    TJsonArray Array(QLatin1String name) const;

    // Convenience overloads for string literals.
    QString Text(const char* name) const { return Text(QLatin1String(name)); }
    qint64 Int(const char* name) const { return Int(QLatin1String(name)); }
    double Number(const char* name) const { return Number(QLatin1String(name)); }
    bool Bool(const char* name) const { return Bool(QLatin1String(name)); }
    bool Has(const char* name) const { return Has(QLatin1String(name)); }
    TJsonArray Array(const char* name) const;

private:
    const TJsonNode* Find(QLatin1String name) const;

    const QString* FSource = nullptr;
    const TJsonNode* FNode = nullptr;

    friend class TJsonArray;
};

// The items of a parsed array. A view, like TJsonObject.
class TJsonArray
{
public:
    TJsonArray() = default;
    TJsonArray(const QString* source, const TJsonNode* node) : FSource(source), FNode(node) {}

    bool IsValid() const { return FNode != nullptr; }
    qsizetype Count() const;
    bool IsObject(qsizetype index) const;
    TJsonObject Object(qsizetype index) const;

private:
    const QString* FSource = nullptr;
    const TJsonNode* FNode = nullptr;
};
