#pragma once

// The protocol codes of the chat server. The same code names a request and
// the server's answer or broadcast about it.
enum TProtocolCode : int
{
    PC_Heartbeat = 10000,
    PC_Connect = 10001,
    PC_CreateRoom = 10002,
    PC_DeleteRoom = 10003,
    PC_Unused = 10004,
    PC_EnterRoom = 10005,
    PC_RoomMessage = 10006,
    PC_RoomCommand = 10007,
    PC_Notice = 10008,
    PC_RoomList = 10009,
    PC_SetAssistant = 10010,
    PC_RoomUserList = 10011,
    PC_ExitRoom = 10012,
    PC_EditRoom = 10013,
    PC_KickUser = 10014,
    PC_ChangeBackList = 10015,
    PC_ChangeAssistant = 10016,
    PC_ImageUploadEnd = 10017,
    PC_Login = 10018,
    PC_ImMessage = 10019,
    PC_PhoneMessage = 10020,
    PC_FriendList = 10021,
    PC_ImImageUploadEnd = 10022,
    PC_UserState = 10023,
    PC_PhoneReply = 10024,
    PC_DisConnectUser = 10025,
    PC_NoDisturb = 10026,
    PC_AddFileShare = 10027,
    PC_EditFileShare = 10028,
    PC_DelFileShare = 10029,
    PC_FileUpEnd = 10030,
    PC_ShareFileList = 10031,
    PC_GetCmdCms = 10032,
    PC_DecreaseCmsCount = 10033,
    PC_AddUserToImUserList = 10034,
    PC_PlayMusic = 10035,
    PC_UpdateOauthToken = 10036,
    PC_MusicPosition = 10037,
    PC_GetBox = 10038,
    PC_GetSeconds = 10039,
};

// The only version information the client sends.
constexpr int ProtocolVersion = 50;
