#pragma once

#include <QString>

// One shared file of the server's catalogue.
struct TFileItem
{
    qint32 ID = 0;
    QString FileName; // full local path while uploading, bare name as listed
    qint64 FileSize = 0;
    QString SaveName;
    QString UserId;
    bool IsOk = false;
    QString Pwd;
    QString Mark;
    QString Date;
    bool IsHavePwd = false;
};
