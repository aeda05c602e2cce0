#pragma once

#include "CodedText.h"

#include <QString>

#include <optional>

// One column of a CRM grid: the result column it shows, its title, and the
// coded text it is shown as (none for plain values).
struct TCrmColumn
{
    QString Field;
    QString Title;
    std::optional<CodedText::TCode> Code;
};
