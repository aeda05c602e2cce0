#pragma once

#include <QString>

// Whether Item equals one entry of a comma-separated list ("0,21,23"); blanks
// around an entry do not count.
bool IsInCommaList(QStringView Item, QStringView List);
