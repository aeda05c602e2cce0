#pragma once

#include "TBaseInfoItem.h"

// A phone (SMS) message sent through the server or relayed from a phone.
struct TPhoneMesItem : TBaseInfoItem
{
    QString ToUserList;
    QString SendDate;
    bool IsOnTime = false;
    bool IsSendOk = false;
    QString PhoneNum;
    qint32 SMSCount = 0;
};
