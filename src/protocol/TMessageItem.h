#pragma once

#include "TBaseInfoItem.h"

// A room message (public or private) or a one-to-one message.
struct TMessageItem : TBaseInfoItem
{
    QString ImgData;
    bool IsAlone = false;
};
