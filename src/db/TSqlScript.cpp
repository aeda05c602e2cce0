/*
 * Splits a schema script into pieces that can be run one by one. Statements looks for any line
 * that reads GO and then picks either batch splitting or a character scanner that cuts at
 * semicolons. Both paths trim each piece, drop those that HasCode finds empty, and return the rest
 * in script order.
 */
#include "TSqlScript.h"

#include <QRegularExpression>

#include <algorithm>

namespace {

bool IsGoLine(const QString& line)
{
    // "go" and " Go " match, but "GO;" and "GO 5" do not, so such lines stay inside a batch.
    return line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0;
}

// True when the text holds something besides blanks and comments.
bool HasCode(const QString& text)
{
    // Line comments run to the newline; block comments match lazily across lines because the dot
    // also matches newlines.
    static const QRegularExpression comments(QStringLiteral("--[^\\n]*|/\\*.*?\\*/"),
                                             QRegularExpression::DotMatchesEverythingOption);
    return !QString(text).remove(comments).trimmed().isEmpty();
}

} // namespace

QStringList TSqlScript::Statements(const QString& script)
{
    const QStringList lines = script.split(QLatin1Char('\n'));
    // A single GO line anywhere puts the whole script in batch mode, so its semicolons stay inside
    // the batches.
    if (std::any_of(lines.cbegin(), lines.cend(), IsGoLine))
        return Batches(lines);
    return SplitAtSemicolons(script);
}

QStringList TSqlScript::Batches(const QStringList& lines)
{
    QStringList batches;
    QStringList current;
    const auto flush = [&]() {
        // The GO lines themselves are never added to current, so they never reach a batch.
        const QString batch = current.join(QLatin1Char('\n')).trimmed();
        if (HasCode(batch))
            batches.append(batch);
        current.clear();
    };
    for (const QString& line : lines) {
        if (IsGoLine(line))
            flush();
        else
            current.append(line);
    }
    // This catches text after the last GO, which a script without a trailing GO leaves pending.
    flush();
    return batches;
}

QStringList TSqlScript::SplitAtSemicolons(const QString& script)
{
    QStringList statements;
    QString current;
    const auto flush = [&]() {
        const QString statement = current.trimmed();
        if (HasCode(statement))
            statements.append(statement);
        current.clear();
    };
    static const QRegularExpression dollarTag(QStringLiteral("\\$[A-Za-z_]*\\$"));
    const int n = script.size();
    int i = 0;
    while (i < n) {
        const QChar c = script.at(i);
        int end = i + 1; // first character after the token starting at i
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside continues the text.
            end = i + 1;
            while (end < n) {
                if (script.at(end) == c) {
                    // For 'it''s' the doubled quote skips two characters and the scan goes on, so
                    // the whole literal becomes one token.
                    if (end + 1 < n && script.at(end + 1) == c) {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
        } else if (script.mid(i, 2) == QLatin1String("--")) {
            // The token stops before the newline, which is then scanned as an ordinary character.
            end = script.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? n : end;
        } else if (script.mid(i, 2) == QLatin1String("/*")) {
            end = script.indexOf(QLatin1String("*/"), i + 2);
            // An unclosed block comment, like an unclosed quote, runs to the end of the script and
            // stays in the current text.
            end = end < 0 ? n : end + 2;
        } else if (c == QLatin1Char('$')) {
            // The match is anchored at i, so "$$" and "$body$" open a body, while a '$' without a
            // tag, as in "$1", is a one-character token.
            const QRegularExpressionMatch tag = dollarTag.match(
                script, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
            if (tag.hasMatch()) {
                // The body runs through the matching closing tag, so "$f$ a; b $f$" stays whole; a
                // missing closing tag takes the rest of the script.
                const int close = script.indexOf(tag.captured(), tag.capturedEnd());
                end = close < 0 ? n : close + tag.capturedLength();
            }
        } else if (c == QLatin1Char(';')) {
            // The ';' itself is not added to either statement.
            flush();
            ++i;
            continue;
        }
        current += script.mid(i, end - i);
        i = end;
    }
    flush();
    return statements;
}
