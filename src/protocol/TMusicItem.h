/*
 * Fields of one room music command: the play action, the file, looping and Postion.
 */
#pragma once

#include "TBaseInfoItem.h"
#include "TPlayType.h"

// A room music command.
struct TMusicItem : TBaseInfoItem
{
    TPlayType PlayType = PT_Play;
    QString FileName;
    bool IsLoop = false;
    qint32 Postion = 0;
};
