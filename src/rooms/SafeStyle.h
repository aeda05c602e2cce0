#pragma once

#include <QString>

// The declarations of a style attribute that are safe to show, each as written and
// in their order, or an empty text when none is left. Allowed are the properties of
// text, colour, spacing, borders and size; a value goes when it holds a function
// other than a colour, an escape, a comment, an at-rule or one of the old script
// hooks of style sheets (expression, url, behavior, binding).
QString SafeStyle(const QString& Style);
