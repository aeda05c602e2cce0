// Room requests and the room codes of the router.
#include "TVrxAppClient.h"

#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"

namespace {

// The separator that ends every entry of a member list ("|u1|u2|").
const QLatin1Char MemberSeparator('|');

// Builds one heap room from a room-list entry. Here the creator comes from "createuser", the mark
// from "roommark" and the department from "roomdeptid"; ownership passes to FOnAddRoomItem.
std::unique_ptr<TRoomItem> ReadListedRoom(const TJsonObject& o)
{
    auto room = std::make_unique<TRoomItem>();
    room->RoomID = qint32(o.Int("roomid"));
    room->CType = qint32(o.Int("ctype"));
    room->RoomName = o.Text("roomname");
    room->UserCount = qint32(o.Int("usercount"));
    room->CreateTime = o.Text("createtime");
    room->CreateUser = o.Text("createuser");
    room->NickName = o.Text("nickname");
    room->NeedPwd = o.Bool("needpwd");
    room->RoomPwd = o.Text("roompwd");
    room->Mark = o.Text("roommark");
    room->Deptid = o.Text("roomdeptid");
    room->Belong = o.Text("belong");
    room->BelongName = o.Text("belongname");
    room->BackList = o.Text("backlist");
    room->AssistantList = o.Text("assistantlist");
    room->IsCreateUserOnline = o.Bool("isonline");
    // The two service times are kept unsigned 32-bit, while the ids and counts are signed 32-bit.
    room->SVBeginTime = quint32(o.Int("svbegintime"));
    room->SVEndTime = quint32(o.Int("svendtime"));
    room->PVisits = qint32(o.Int("pvisits"));
    return room;
}

} // namespace

// Every field goes out as text, ctype included, although the reply's ctype is read as an integer.
// workuser is always the signed-in user from MeInfo, and the server's answer comes back through
// the PC_CreateRoom case of DispatchRoomCode.
void TVrxAppClient::CreateRoom(const QString& vRoomName, const QString& vRoomPwd, const QString& vRoomMark,
                               const QString& vRoomNotice, const QString& vUserID, const QString& vDeptID,
                               const QString& vBelong, const QString& vCType)
{
    Send(PC_CreateRoom, TJsonWriter()
                            .AddText("roomname", vRoomName)
                            .AddText("roompwd", vRoomPwd)
                            .AddText("userid", vUserID)
                            .AddText("deptid", vDeptID)
                            .AddText("roommark", vRoomMark)
                            .AddText("roomnotice", vRoomNotice)
                            .AddText("belong", vBelong)
                            .AddText("ctype", vCType)
                            .AddText("workuser", MeInfo.UserId));
}

void TVrxAppClient::EditRoom(int vRoomID, const QString& vRoomName, const QString& vRoomPwd,
                             const QString& vRoomMark, const QString& vBelong, const QString& vCType,
                             const QString& vDeptID, const QString& vCreateUser)
{
    // roomid is sent as an integer while ctype stays text; the answer is handled by the
    // PC_EditRoom case.
    Send(PC_EditRoom, TJsonWriter()
                          .AddInt("roomid", vRoomID)
                          .AddText("roomname", vRoomName)
                          .AddText("roompwd", vRoomPwd)
                          .AddText("roommark", vRoomMark)
                          .AddText("deptid", vDeptID)
                          .AddText("createuser", vCreateUser)
                          .AddText("belong", vBelong)
                          .AddText("ctype", vCType));
}

void TVrxAppClient::DeleteRoom(int vRoomID, const QString& vCreateUser)
{
    // The caller's own department and user id come from MeInfo, and the room's creator is sent
    // alongside them as createuser.
    Send(PC_DeleteRoom, TJsonWriter()
                            .AddInt("roomid", vRoomID)
                            .AddText("deptid", MeInfo.Deptid)
                            .AddText("userid", MeInfo.UserId)
                            .AddText("createuser", vCreateUser));
}

void TVrxAppClient::EnterRoom(const QString& vDeptID, int vRoomID, const QString& vRoomCreateUser,
                              const QString& vRoomPwd, const QString& vBelong, const QString& vAssistantList)
{
    // The entering user's identity comes from MeInfo, including userpwd, while the room's details
    // are passed in. The reply builds a TMeInfo in the PC_EnterRoom case.
    Send(PC_EnterRoom, TJsonWriter()
                           .AddText("userid", MeInfo.UserId)
                           .AddText("username", MeInfo.NickName)
                           .AddText("userpwd", MeInfo.UserPwd)
                           .AddInt("usertype", MeInfo.UserType)
                           .AddText("deptid", vDeptID)
                           .AddInt("sex", MeInfo.Sex)
                           .AddInt("roomid", vRoomID)
                           .AddText("roompwd", vRoomPwd)
                           .AddText("createuser", vRoomCreateUser)
                           .AddText("belong", vBelong)
                           .AddText("assistantlist", vAssistantList));
}

void TVrxAppClient::ExitRoom(int vRoomID, const QString& vRoomCreateUser, const QString& vDeptID)
{
    // The user's id, nickname and type come from MeInfo, and the reply echoes userid, nickname and
    // usercount.
    Send(PC_ExitRoom, TJsonWriter()
                          .AddText("userid", MeInfo.UserId)
                          .AddText("nickname", MeInfo.NickName)
                          .AddInt("usertype", MeInfo.UserType)
                          .AddInt("roomid", vRoomID)
                          .AddText("deptid", vDeptID)
                          .AddText("createuser", vRoomCreateUser));
}

void TVrxAppClient::SetAssistant(int RoomID, const QString& UserID, const QString& DeptId)
{
    Send(PC_SetAssistant, TJsonWriter()
                              .AddText("deptid", DeptId)
                              .AddText("userid", UserID + MemberSeparator)
                              .AddInt("roomid", RoomID));
}

void TVrxAppClient::KickUser(int RoomID, const QString& UserID, const QString& DeptId)
{
    Send(PC_KickUser, TJsonWriter()
                          .AddText("deptid", DeptId)
                          .AddText("userid", UserID + MemberSeparator)
                          .AddInt("roomid", RoomID));
}

void TVrxAppClient::ChageAssistant(int RoomID, const QString& AssistantList, const QString& DeptId)
{
    Send(
        PC_ChangeAssistant,
        TJsonWriter().AddText("deptid", DeptId).AddText("assistant", AssistantList).AddInt("roomid", RoomID));
}

void TVrxAppClient::ChageBackList(int RoomID, const QString& BackList, const QString& DeptId)
{
    Send(PC_ChangeBackList,
         TJsonWriter().AddText("deptid", DeptId).AddText("backlist", BackList).AddInt("roomid", RoomID));
}

void TVrxAppClient::GetBox(int roomid, const QString& operid)
{
    // The reply carries an ok flag and an edate text for the room.
    Send(PC_GetBox, TJsonWriter().AddInt("roomid", roomid).AddText("operid", operid));
}

// Returns true for each room code it handles, including failed replies; any other code returns
// false and is left unhandled here.
bool TVrxAppClient::DispatchRoomCode(int code, const TJsonObject& o)
{
    switch (code) {
    case PC_CreateRoom: {
        if (!o.Bool("ok")) {
            // On failure the handler receives a null room together with the server's errorinfo
            // text.
            Raise(FOnCreateRoom, nullptr, o.Text("errorinfo"));
            return true;
        }
        auto room = std::make_unique<TRoomItem>();
        room->RoomID = qint32(o.Int("roomid"));
        room->Belong = o.Text("belong");
        room->BelongName = o.Text("belongname");
        room->CType = qint32(o.Int("ctype"));
        room->RoomName = o.Text("roomname");
        room->CreateTime = o.Text("createtime");
        // Unlike a listed room, the creator is read from "userid" here; the password, user count
        // and online flag are not read.
        room->CreateUser = o.Text("userid");
        room->NickName = o.Text("nickname");
        room->NeedPwd = o.Bool("needpwd");
        room->Mark = o.Text("roommark");
        room->Notice = o.Text("roomnotice");
        room->Deptid = o.Text("roomdeptid");
        room->WorkUser = o.Text("workuser");
        Raise(FOnCreateRoom, std::move(room), QString());
        return true;
    }
    case PC_EditRoom: {
        if (!o.Bool("ok")) {
            Raise(FOnEditRoom, nullptr, o.Text("errorinfo"));
            return true;
        }
        // This room lives on the stack and only its address is passed, so the handler must copy
        // anything it keeps after Raise returns.
        TRoomItem room;
        room.RoomID = qint32(o.Int("roomid"));
        room.Belong = o.Text("belong");
        room.BelongName = o.Text("belongname");
        room.CType = qint32(o.Int("ctype"));
        room.RoomName = o.Text("roomname");
        room.NeedPwd = o.Bool("needpwd");
        room.RoomPwd = o.Text("roompwd");
        room.Mark = o.Text("roommark");
        Raise(FOnEditRoom, &room, QString());
        return true;
    }
    case PC_DeleteRoom:
        // Success and failure share this one event: ok travels as a flag and no error text is
        // read.
        Raise(FOnDeleteRoom, o.Text("userid"), o.Bool("ok"), int(o.Int("roomid")));
        return true;
    case PC_EnterRoom: {
        TRoomItem room;
        // The room id is filled in before the ok check, so a refused entry still tells the handler
        // which room refused it.
        room.RoomID = qint32(o.Int("roomid"));
        if (!o.Bool("ok")) {
            Raise(FOnEnterRoom, nullptr, room, false, o.Text("info"));
            return true;
        }
        // On success the user is built on the heap and moved to the handler, while the room is
        // passed by value.
        auto user = std::make_unique<TMeInfo>();
        user->UserId = o.Text("userid");
        user->NickName = o.Text("username");
        user->UserType = qint32(o.Int("usertype"));
        user->Sex = qint32(o.Int("sex"));
        room.Deptid = o.Text("roomdeptid");
        room.Belong = o.Text("belong");
        room.CreateUser = o.Text("createuser");
        room.AssistantList = o.Text("assistantlist");
        room.BackList = o.Text("backlist");
        room.Notice = o.Text("notice");
        room.IsCreateUserOnline = o.Bool("isonline");
        room.UserCount = qint32(o.Int("usercount"));
        room.PVisits = qint32(o.Int("pvisits"));
        Raise(FOnEnterRoom, std::move(user), room, true, o.Text("info"));
        return true;
    }
    case PC_RoomList: {
        const TJsonArray rooms = o.Array("roomlist");
        // The loop also stops when no FOnAddRoomItem handler is set, so no room is built without a
        // receiver.
        for (qsizetype i = 0; i < rooms.Count(); ++i) {
            // An element that is not an object ends the list here.
            if (!rooms.IsObject(i) || !FOnAddRoomItem)
                break;
            Raise(FOnAddRoomItem, ReadListedRoom(rooms.Object(i)));
        }
        return true;
    }
    case PC_RoomUserList: {
        const bool ok = o.Bool("ok");
        // The member data is read only when ok is true; a failed reply delivers empty text.
        Raise(FOnAddRoomUserItem, int(o.Int("roomid")), ok, ok ? o.Text("data") : QString());
        return true;
    }
    case PC_ExitRoom:
        Raise(FOnExitRoom, int(o.Int("roomid")), int(o.Int("usertype")), int(o.Int("usercount")),
              o.Text("userid"), o.Text("nickname"));
        return true;
    case PC_SetAssistant:
        Raise(FOnSetAssistant, int(o.Int("roomid")), o.Text("userid"), o.Text("deptid"));
        return true;
    case PC_KickUser:
        Raise(FOnKickUser, int(o.Int("roomid")), o.Text("userid"), o.Text("deptid"));
        return true;
    case PC_ChangeBackList:
        Raise(FOnChageBackList, int(o.Int("roomid")), o.Text("backlist"), o.Text("deptid"));
        return true;
    case PC_ChangeAssistant:
        Raise(FOnChageAssistant, int(o.Int("roomid")), o.Text("assistant"), o.Text("deptid"));
        return true;
    case PC_GetBox:
        // Success is passed as a flag together with the edate text, with no separate error path.
        Raise(FOnGetBox, int(o.Int("roomid")), o.Bool("ok"), o.Text("edate"));
        return true;
    default:
        // Codes outside the room set are reported as unhandled.
        return false;
    }
}
