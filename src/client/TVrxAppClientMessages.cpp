// Message, friend and user requests and their codes in the router.
#include "TVrxAppClient.h"

#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"

void TVrxAppClient::SendMes(const TMessageItem& MessageItem)
{
    // The sender fields come from MeInfo, never from MessageItem, so a caller sets only the
    // target, room and content of the item.
    Send(PC_RoomMessage, TJsonWriter()
                             .AddText("deptid", MessageItem.Deptid)
                             .AddInt("roomid", MessageItem.RoomID)
                             .AddInt("fromusertype", MeInfo.UserType)
                             .AddBool("fromuseribteach", MeInfo.IBTeach)
                             .AddText("fromuser", MeInfo.UserId)
                             .AddText("fromnickname", MeInfo.NickName)
                             .AddInt("tousertype", MessageItem.TouserType)
                             .AddText("touser", MessageItem.ToUser)
                             .AddText("content", MessageItem.Content)
                             .AddText("font", MessageItem.FontString)
                             .AddBool("isalone", MessageItem.IsAlone)
                             .AddText("imgdata", MessageItem.ImgData)
                             .AddText("kuaixun", MessageItem.Kuaixun)
                             .AddText("goodstype", MessageItem.GoodsType));
}

void TVrxAppClient::SendCmd(const TOrderItem& OrderItem)
{
    // As in SendMes, the sender's ID and nickname are read from MeInfo. OrderItem supplies the
    // room, department, text and hidden string.
    Send(PC_RoomCommand, TJsonWriter()
                             .AddInt("roomid", OrderItem.RoomID)
                             .AddText("deptid", OrderItem.Deptid)
                             .AddInt("usertype", 2) // instructions always speak as an expert
                             .AddText("userid", MeInfo.UserId)
                             .AddText("fromnickname", MeInfo.NickName)
                             .AddText("content", OrderItem.Content)
                             .AddText("font", OrderItem.FontString)
                             .AddText("hidestr", OrderItem.HideString)
                             .AddText("goodstype", OrderItem.GoodsType));
}

void TVrxAppClient::SendNotice(int RoomID, int NoticeType, const QString& Content)
{
    // The department comes from MeInfo, not from a parameter; RoomID and NoticeType pass through
    // unchanged.
    Send(PC_Notice, TJsonWriter()
                        .AddText("deptid", MeInfo.Deptid)
                        .AddText("userid", MeInfo.UserId)
                        .AddInt("usertype", MeInfo.UserType)
                        .AddInt("roomid", RoomID)
                        .AddInt("noticetype", NoticeType)
                        .AddText("content", Content));
}

void TVrxAppClient::SendImageUploadEnd(int vRoomID, const QString& vMd5FileName)
{
    Send(PC_ImageUploadEnd, TJsonWriter().AddInt("roomid", vRoomID).AddText("md5filename", vMd5FileName));
}

void TVrxAppClient::SendIMMessage(const TMessageItem& MessageItem)
{
    // No room or department is sent: an IM message addresses one user through touser and
    // tousertype.
    Send(PC_ImMessage, TJsonWriter()
                           .AddInt("fromusertype", MeInfo.UserType)
                           .AddText("fromuser", MeInfo.UserId)
                           .AddText("fromnickname", MeInfo.NickName)
                           .AddInt("tousertype", MessageItem.TouserType)
                           .AddText("touser", MessageItem.ToUser)
                           .AddText("content", MessageItem.Content)
                           .AddText("font", MessageItem.FontString)
                           .AddText("imgdata", MessageItem.ImgData));
}

void TVrxAppClient::SendPhoneMessage(const TPhoneMesItem& PhoneMesItem)
{
    // The sender is written into the text itself. For example, NickName Nick, UserId 42 and
    // Content hi give Nick[42]:hi.
    const QString content =
        MeInfo.NickName + QLatin1Char('[') + MeInfo.UserId + QLatin1String("]:") + PhoneMesItem.Content;
    Send(PC_PhoneMessage, TJsonWriter()
                              .AddInt("fromusertype", MeInfo.UserType)
                              .AddText("fromuser", MeInfo.UserId)
                              .AddText("fromnickname", MeInfo.NickName)
                              .AddText("touserlist", PhoneMesItem.ToUserList)
                              .AddText("content", content)
                              .AddBool("isontime", PhoneMesItem.IsOnTime)
                              .AddText("senddate", PhoneMesItem.SendDate));
}

void TVrxAppClient::RequestFriendList()
{
    // The answer comes back under PC_FriendList, where DispatchMessageCode stores it in
    // MeInfo.UserList.
    Send(PC_FriendList, TJsonWriter().AddText("userid", MeInfo.UserId));
}

void TVrxAppClient::SendIMImageUploadEnd(const QString& vUserID, const QString& vMd5FileName)
{
    Send(PC_ImImageUploadEnd, TJsonWriter()
                                  .AddText("fromuserid", MeInfo.UserId)
                                  .AddText("touserid", vUserID)
                                  .AddText("md5filename", vMd5FileName));
}

void TVrxAppClient::DisConnectUser(const QString& UserID, const QString& reason)
{
    // UserID names the user to cut off, not the sender, and MeInfo is not read.
    Send(PC_DisConnectUser, TJsonWriter().AddText("userid", UserID).AddText("reason", reason));
}

void TVrxAppClient::SetNoDisturb(bool IsAllowDisturb)
{
    // The flag travels in the parameter's sense, with true meaning disturbance is allowed.
    // ApplyNoDisturb copies the echoed value into a friend's NoDisturb unchanged.
    Send(PC_NoDisturb, TJsonWriter()
                           .AddText("deptid", MeInfo.Deptid)
                           .AddText("userid", MeInfo.UserId)
                           .AddBool("allowdisturb", IsAllowDisturb));
}

void TVrxAppClient::GetCmdCms(const QString& expertid, bool IsGetCMs)
{
    Send(PC_GetCmdCms, TJsonWriter().AddText("expertid", expertid).AddBool("isgetcms", IsGetCMs));
}

void TVrxAppClient::ApplyNoDisturb(const TJsonObject& o)
{
    // An answer about a user who is not in the friend list is dropped. Matching is by ID, newest
    // entry first, ignoring case.
    if (TMeInfo* friendInfo = FindFriendInfoByID(o.Text("userid")))
        friendInfo->NoDisturb = o.Bool("allowdisturb");
}

void TVrxAppClient::ApplyGetCmdCms(const TJsonObject& o)
{
    // A refusal raises the fixed text and leaves the expert's entry untouched, IsWaitGetCms
    // included.
    if (!o.Bool("ok")) {
        Raise(FOnGetCmdCmsFailed, GetCmdCmsFailedText());
        return;
    }
    // On success the wait flag is cleared and the entry takes the server's isgetcms value; no
    // event is raised on this path.
    if (TMeInfo* expert = FindFriendInfoByID(o.Text("expertid"))) {
        expert->IsWaitGetCms = false;
        expert->IsGetCms = o.Bool("isgetcms");
    }
}

namespace {

// This fills the four fields that message and order items share. Both kinds are passed here, so
// both bind to TBaseInfoItem.
void ReadBaseItem(const TJsonObject& o, TBaseInfoItem& item)
{
    item.FromUser = o.Text("fromuser");
    item.CreateDate = o.Text("createdate");
    item.Content = o.Text("content");
    item.FontString = o.Text("font");
}

} // namespace

bool TVrxAppClient::DispatchMessageCode(int code, const TJsonObject& o)
{
    // The contract matches DispatchFileCode: true for each listed code, handler or not, and false
    // for the rest.
    switch (code) {
    case PC_RoomMessage: {
        TMessageItem item;
        ReadBaseItem(o, item);
        item.RoomID = qint32(o.Int("roomid"));
        item.Deptid = o.Text("deptid");
        item.ToUser = o.Text("touser");
        item.FromUserType = qint32(o.Int("fromusertype"));
        item.FromUserIBTeach = o.Bool("fromuseribteach");
        item.FromNickName = o.Text("fromnickname");
        item.ImgData = o.Text("imgdata");
        item.IsAlone = o.Bool("isalone");
        // The key is matched as written, with a capital I, unlike the lower-case keys around it.
        item.IsHistory = o.Bool("Ishistory");
        Raise(FOnRecMes, item);
        return true;
    }
    case PC_RoomCommand: {
        TOrderItem item;
        ReadBaseItem(o, item);
        item.RoomID = qint32(o.Int("roomid"));
        item.Deptid = o.Text("deptid");
        item.HideString = o.Text("hidestr");
        item.IsHistory = o.Bool("Ishistory");
        item.Flag = qint32(o.Int("flag"));
        Raise(FOnRecCmd, item);
        return true;
    }
    case PC_Notice:
        Raise(FOnRecNotice, int(o.Int("roomid")), int(o.Int("noticetype")), o.Text("content"));
        return true;
    case PC_ImageUploadEnd:
        Raise(FOnImageUploadEnd, int(o.Int("roomid")), o.Text("md5filename"));
        return true;
    case PC_ImMessage: {
        // Room and department are not read here and stay at their defaults.
        TMessageItem item;
        ReadBaseItem(o, item);
        item.ToUser = o.Text("touser");
        item.FromUserType = qint32(o.Int("fromusertype"));
        item.FromNickName = o.Text("fromnickname");
        item.ImgData = o.Text("imgdata");
        Raise(FOnRecImSendMes, item);
        return true;
    }
    case PC_PhoneMessage: {
        TPhoneMesItem item;
        item.SMSCount = qint32(o.Int("smscount"));
        item.IsSendOk = o.Bool("ok");
        // The count is copied into MeInfo before Raise, so the handler already reads the new value
        // from MeInfo.
        MeInfo.PhoneMesCount = item.SMSCount;
        Raise(FOnRecPhoneMes, item);
        return true;
    }
    case PC_FriendList:
        // The list is kept as the raw text from the packet; the handler receives the same string
        // that MeInfo now holds.
        MeInfo.UserList = o.Text("friendlist");
        Raise(FOnImFriendList, MeInfo.UserList);
        return true;
    case PC_ImImageUploadEnd:
        Raise(FOnIMImageUploadEnd, o.Text("fromuserid"), o.Text("touserid"), o.Text("md5filename"));
        return true;
    case PC_UserState:
        // The username key feeds the handler's NickName parameter.
        Raise(FOnUserState, int(o.Int("usertype")), int(o.Int("usercountonline")), o.Text("userid"),
              o.Text("username"), o.Bool("isonline"));
        return true;
    case PC_PhoneReply: {
        // Only the sender, content and phone number are read; the handler's item has its other
        // fields at their defaults.
        TPhoneMesItem item;
        item.FromUser = o.Text("fromuser");
        item.FromNickName = o.Text("fromnickname");
        item.Content = o.Text("content");
        item.PhoneNum = o.Text("phonenum");
        Raise(FOnPhoneSendMes, item);
        return true;
    }
    case PC_DisConnectUser:
        Raise(FOnDisConnectUser, o.Text("reason"));
        return true;
    case PC_AddUserToImUserList: {
        std::unique_ptr<TMeInfo> info = ReadFriendEntry(o);
        // The reference is taken before the move because info is empty afterwards. The entry
        // itself now lives in FFriendList, so added stays valid for the handler.
        TMeInfo& added = *info;
        AddFriendInfo(std::move(info));
        Raise(FOnAddUserToImUserList, added);
        return true;
    }
    default:
        return false;
    }
}

std::unique_ptr<TMeInfo> TVrxAppClient::ReadFriendEntry(const TJsonObject& o)
{
    // Fields not set here keep TMeInfo's defaults, and the getcms key fills IsGetCms.
    auto info = std::make_unique<TMeInfo>();
    info->Deptid = o.Text("deptid");
    info->UserId = o.Text("userid");
    info->UserType = qint32(o.Int("usertype"));
    info->Sex = qint32(o.Int("sex"));
    info->NickName = o.Text("nickname");
    info->PhoneNum = o.Text("phonenum");
    info->IsOnline = o.Bool("isonline");
    info->IsGetCms = o.Bool("getcms");
    return info;
}
