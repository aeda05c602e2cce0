/*
 * Reads named members of a parsed JSON object and items of an array by looking into the reader's
 * node tree and source text, with no copy of the tree. Find locates a member by name. Text, Int,
 * Number and Bool convert whatever kind of value they find, and give empty, 0 or false for a
 * missing member or an unsupported kind. Strings and names are cut out of the source on demand,
 * and unescaped only when their node says they hold escapes.
 */
#include "TJsonObject.h"

#include "TJsonNode.h"
#include "TJsonReader.h"

namespace {

QString SpanText(const QString& source, qsizetype begin, qsizetype length, bool escaped)
{
    const QStringView span = QStringView(source).mid(begin, length);
    // Only spans marked as escaped pay for unescaping; the others are copied as they are.
    return escaped ? TJsonReader::Unescape(span) : span.toString();
}

} // namespace

const TJsonNode* TJsonObject::Find(QLatin1String name) const
{
    // A default-constructed object, or one over a non-object node, finds nothing, so every reader
    // returns its empty value.
    if (!FNode || FNode->kind != TJsonNode::Object)
        return nullptr;
    const QStringView source(*FSource);
    // The last of duplicate names wins, as in most readers.
    for (auto it = FNode->children.rbegin(); it != FNode->children.rend(); ++it) {
        if (!it->keyEscaped) {
            if (source.mid(it->keyBegin, it->keyLength) == name)
                return &*it;
        } else if (TJsonReader::Unescape(source.mid(it->keyBegin, it->keyLength)) == name) {
            return &*it;
        }
    }
    return nullptr;
}

QString TJsonObject::Text(QLatin1String name) const
{
    const TJsonNode* node = Find(name);
    if (!node)
        return QString();
    switch (node->kind) {
    case TJsonNode::String:
        return SpanText(*FSource, node->begin, node->length, node->escaped);
    case TJsonNode::Integer:
    case TJsonNode::Real:
        // Numbers come back exactly as written in the source, so 1.50 stays "1.50".
        return QStringView(*FSource).mid(node->begin, node->length).toString();
    case TJsonNode::Bool:
        return node->boolean ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return QString();
    }
}

qint64 TJsonObject::Int(QLatin1String name) const
{
    const TJsonNode* node = Find(name);
    if (!node)
        return 0;
    switch (node->kind) {
    case TJsonNode::Integer:
        return node->integer;
    case TJsonNode::Real:
        // The cast truncates toward zero: 2.9 gives 2, and -2.9 gives -2.
        return qint64(node->real);
    case TJsonNode::Bool:
        return node->boolean ? 1 : 0;
    case TJsonNode::String: {
        const QString text = SpanText(*FSource, node->begin, node->length, node->escaped);
        bool ok = false;
        // Surrounding spaces are allowed: " 42 " gives 42, while "4x" gives 0.
        const qint64 value = QStringView(text).trimmed().toLongLong(&ok);
        return ok ? value : 0;
    }
    default:
        return 0;
    }
}

double TJsonObject::Number(QLatin1String name) const
{
    const TJsonNode* node = Find(name);
    if (!node)
        return 0;
    switch (node->kind) {
    case TJsonNode::Integer:
        return double(node->integer);
    case TJsonNode::Real:
        return node->real;
    case TJsonNode::String: {
        const QString text = SpanText(*FSource, node->begin, node->length, node->escaped);
        bool ok = false;
        const double value = QStringView(text).trimmed().toDouble(&ok);
        return ok ? value : 0;
    }
    default:
        return 0;
    }
}

bool TJsonObject::Bool(QLatin1String name) const
{
    const TJsonNode* node = Find(name);
    if (!node)
        return false;
    switch (node->kind) {
    case TJsonNode::Bool:
        return node->boolean;
    case TJsonNode::Integer:
        return node->integer != 0;
    case TJsonNode::Real:
        return node->real != 0;
    case TJsonNode::String: {
        const QString text = SpanText(*FSource, node->begin, node->length, node->escaped).trimmed();
        // Only "true" in any case, or exactly "1", is true, so "yes" and "2" read as false.
        return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == QLatin1String("1");
    }
    default:
        return false;
    }
}

TJsonArray TJsonObject::Array(QLatin1String name) const
{
    const TJsonNode* node = Find(name);
    if (!node || node->kind != TJsonNode::Array)
        return TJsonArray();
    return TJsonArray(FSource, node);
}

qsizetype TJsonArray::Count() const
{
    return FNode ? qsizetype(FNode->children.size()) : 0;
}

bool TJsonArray::IsObject(qsizetype index) const
{
    // A negative or past-the-end index, or a non-object item, gives false, and Object then returns
    // an empty view.
    return FNode && index >= 0 && index < Count() && FNode->children[size_t(index)].kind == TJsonNode::Object;
}

TJsonObject TJsonArray::Object(qsizetype index) const
{
    if (!IsObject(index))
        return TJsonObject();
    return TJsonObject(FSource, &FNode->children[size_t(index)]);
}

TJsonArray TJsonObject::Array(const char* name) const
{
    // Forwards a C string name to the QLatin1String overload, so both spellings share one lookup.
    return Array(QLatin1String(name));
}
