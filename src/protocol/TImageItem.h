#pragma once

#include <QString>

// A picture attached to a message being composed.
struct TImageItem
{
    QString Md5;     // 32 lower-case hex digits naming the picture
    QString ImgFile; // full path of the local file
};
