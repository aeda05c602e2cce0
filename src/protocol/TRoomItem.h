#pragma once

#include <QDateTime>
#include <QString>

// One chat room as the room list and the room windows keep it.
struct TRoomItem
{
    qint32 RoomID = 0;
    QString Deptid;
    QString Belong;
    QString BelongName;
    QString RoomName;
    qint32 UserCount = 0;
    QString CreateTime;
    QString CreateUser;
    QString NickName;
    qint32 CreateUserID = 0;
    QString RoomPwd;
    bool NeedPwd = false;
    QString Mark;
    QString AssistantList;
    QString BackList;
    QString Notice;
    QString WorkUser;
    bool IsCreateUserOnline = false;
    quint32 SVBeginTime = 0;
    quint32 SVEndTime = 0;
    qint32 PVisits = 0;
    bool Inbox = false;
    qint32 CType = 0;

    // A live course runs now. The server's times are local wall-clock seconds
    // since 1970-01-01, so no time-zone conversion is applied.
    bool IsHaveCourse() const { return IsHaveCourseAt(QDateTime::currentDateTime()); }
    bool IsHaveCourseAt(const QDateTime& localNow) const;
};
