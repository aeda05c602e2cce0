#pragma once

#include <QString>

// One product of t_goods.
struct TGoodsItem
{
    QString Code;     // typeen
    QString Name;     // type
    QString Exchange; // belong
};
