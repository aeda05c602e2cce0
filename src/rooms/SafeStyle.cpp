/*
 * Filters a style attribute declaration by declaration. Each ";"-separated piece is kept when its
 * property is on the sorted allow list and its value passes IsSafeCssValue. Kept pieces are joined
 * again with ";" exactly as written, blank pieces included, and the result is empty when no
 * declaration passed.
 */
#include "SafeStyle.h"

#include <QList>

#include <algorithm>
#include <cstring>

namespace {

// Must stay in strcmp order, since IsAllowedCssProperty looks names up with std::binary_search.
const char* const CssProperties[] = {"background-color", "border",          "border-bottom", "border-color",
                                     "border-left",      "border-right",    "border-style",  "border-top",
                                     "border-width",     "color",           "font",          "font-family",
                                     "font-size",        "font-style",      "font-variant",  "font-weight",
                                     "height",           "letter-spacing",  "line-height",   "padding",
                                     "padding-bottom",   "padding-left",    "padding-right", "padding-top",
                                     "text-align",       "text-decoration", "text-indent",   "vertical-align",
                                     "white-space",      "width",           "word-break",    "word-spacing",
                                     "word-wrap"};

bool IsAllowedCssProperty(const QString& Name)
{
    // Characters outside Latin-1 become "?", so such a name never matches.
    const QByteArray name = Name.toLatin1();
    return std::binary_search(std::begin(CssProperties), std::end(CssProperties), name.constData(),
                              [](const char* a, const char* b) { return std::strcmp(a, b) < 0; });
}

// Values that could load, run or hide something: functions other than colours,
// escapes, comments, at-rules and the old script hooks of style sheets.
bool IsSafeCssValue(const QString& Value)
{
    static const char* const Banned[] = {"expression", "url",     "javascript", "vbscript", "behavior",
                                         "behaviour",  "binding", "import",     "\\",       "/*",
                                         "@",          "{",       "}"};
    // Lowered first, so "URL" or "Expression" are caught as well.
    const QString value = Value.toLower();
    for (const char* banned : Banned) {
        if (value.contains(QLatin1String(banned)))
            return false;
    }
    // Every "(" must directly follow one of the four colour functions: "rgb(0,0,0)" passes, while
    // "calc(" or "rgb (" fails.
    for (qsizetype open = value.indexOf(u'('); open >= 0; open = value.indexOf(u'(', open + 1)) {
        const QStringView before = QStringView(value).left(open);
        if (!before.endsWith(u"rgb") && !before.endsWith(u"rgba") && !before.endsWith(u"hsl") &&
            !before.endsWith(u"hsla"))
            return false;
    }
    return true;
}

} // namespace

QString SafeStyle(const QString& Style)
{
    QString kept;
    bool any = false;
    bool first = true;
    for (QStringView declaration : QStringView(Style).split(u';')) {
        // Blank pieces skip the checks and are kept as written, so FontStyle's leading ";"
        // survives: ";color:red" stays ";color:red".
        if (!declaration.trimmed().isEmpty()) {
            const qsizetype colon = declaration.indexOf(u':');
            if (colon < 0 || !IsAllowedCssProperty(declaration.left(colon).trimmed().toString().toLower()) ||
                !IsSafeCssValue(declaration.mid(colon + 1).toString()))
                continue;
            any = true;
        }
        // A rejected declaration never reaches this point, so it leaves first unchanged and writes
        // no separator.
        if (!first)
            kept += u';';
        kept += declaration;
        first = false;
    }
    // A null text when nothing passed, which WriteStartTag takes as dropping the whole style
    // attribute.
    return any ? kept : QString();
}
