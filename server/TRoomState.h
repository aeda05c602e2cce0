#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <vector>

class TServerConnection;

// A room as stored in T_ChatRoom.
struct TRoomRecord
{
    int RoomID = 0;
    QString RoomName;
    QString UserID; // creator
    QString DeptID;
    QString CreateTime;
    QString Belong;
    QString BelongName;
    QString RoomPwd;
    QString RoomMark;
    QString AssistantList;
    QString BackList;
    QString Notice;
    QString SDate;
    QString EDate;
    int PVisits = 0;
    int CType = 0;
    // Filled from the creator's account.
    QString CreatorNickName;
};

// A room with the connections now in it.
struct TRoomState
{
    TRoomRecord Record;
    std::vector<std::shared_ptr<TServerConnection>> Members;
};
