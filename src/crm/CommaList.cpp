/*
 * Checks whether one value appears among the entries of a comma-separated list.
 */
#include "CommaList.h"

bool IsInCommaList(QStringView Item, QStringView List)
{
    for (QStringView entry : List.tokenize(u','))
        if (entry.trimmed() == Item)
            return true;
    return false;
}
