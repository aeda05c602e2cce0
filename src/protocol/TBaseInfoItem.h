#pragma once

#include <QString>

// Base of everything said in a room or a conversation.
struct TBaseInfoItem
{
    qint32 RoomID = 0;
    QString Deptid;
    QString FromUser;
    qint32 FromUserType = 0;
    QString FromNickName;
    bool FromUserIBTeach = false;
    QString Content;
    QString FontString;
    QString ToUser;
    qint32 TouserType = 0;
    QString CreateDate;
    bool IsHistory = false;
    QString Kuaixun;
    QString GoodsType;
};
