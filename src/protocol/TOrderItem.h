#pragma once

#include "TBaseInfoItem.h"

// A trading instruction published in a room.
struct TOrderItem : TBaseInfoItem
{
    QString HideString;
    qint32 Flag = 0;
};
