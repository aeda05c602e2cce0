#pragma once

#include "TBaseInfoItem.h"

// A system line in a room: a notice, a user joining or leaving.
struct THintInfoItem : TBaseInfoItem
{};
