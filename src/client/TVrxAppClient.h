/*
 * Declares the chat client's operations, its event slots and the private helpers that join them.
 * Each outgoing request builds a TJsonWriter and hands it, with a protocol code, to Send. Each
 * inbound packet's text enters HandleReceivedData and is routed by code through Dispatch. The
 * shown message and file routers return true for the codes they take and false otherwise. Handlers
 * live in std::function members, are filled by the SetOn setters and are fired through Raise. The
 * friend list owns its entries through unique_ptr, and an injectable clock feeds the heartbeat
 * bookkeeping.
 */
#pragma once

#include "TFileItem.h"
#include "TMeInfo.h"
#include "TMessageItem.h"
#include "TMusicItem.h"
#include "TOrderItem.h"
#include "TPhoneMesItem.h"
#include "TRoomItem.h"
#include "TServerSettings.h"

#include <QObject>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

// These types are only named here because the header uses them by reference, pointer or
// unique_ptr. Their full definitions are needed only in the sources that parse, write or transport
// packets.
class TJsonObject;
class TJsonWriter;
class TPathInfo;
class TVrxClient;

// The one application client of the process: turns operations into requests
// to the chat server and inbound packets into events. Each event holds one
// handler; installing a handler replaces the previous one. Records a handler
// keeps arrive as std::unique_ptr; records it only reads arrive by reference
// and are freed when the handler returns. A code whose event has no handler is
// not parsed, except where noted.
class TVrxAppClient : public QObject
{
    Q_OBJECT

public:
    // Connection.
    using TOnConnect = std::function<void(bool IsOk)>;
    using TOnDisConnect = std::function<void()>;
    using TOnLogin = std::function<void(int errorid)>;
    using TOnHeartbeat = std::function<void(bool IsConnect)>;
    // Rooms.
    using TOnCreateRoom = std::function<void(std::unique_ptr<TRoomItem> RoomItem, const QString& ErrorInfo)>;
    using TOnEditRoom = std::function<void(const TRoomItem* RoomItem, const QString& ErrorInfo)>;
    using TOnAddRoomItem = std::function<void(std::unique_ptr<TRoomItem> RoomItem)>;
    using TOnDeleteRoom = std::function<void(const QString& UserID, bool IsOk, int RoomID)>;
    using TOnEnterRoom = std::function<void(std::unique_ptr<TMeInfo> UserInfo, const TRoomItem& RoomItem,
                                            bool IsOk, const QString& Info)>;
    using TOnExitRoom = std::function<void(int RoomID, int UserType, int UserCount, const QString& UserID,
                                           const QString& NickName)>;
    using TOnAddRoomUserItem = std::function<void(int RoomID, bool IsOk, const QString& UserInfoList)>;
    using TOnRoomUser = std::function<void(int RoomID, const QString& UserID, const QString& DeptId)>;
    using TOnRoomList = std::function<void(int RoomID, const QString& List, const QString& DeptId)>;
    using TOnGetBox = std::function<void(int RoomID, bool IsOk, const QString& EDate)>;
    // Messages, friends and users.
    using TOnRecMes = std::function<void(const TMessageItem& MessageItem)>;
    using TOnRecCmd = std::function<void(const TOrderItem& OrderItem)>;
    using TOnRecNotice = std::function<void(int RoomID, int NoticeType, const QString& Content)>;
    using TOnImageUploadEnd = std::function<void(int RoomID, const QString& MD5)>;
    using TOnIMImageUploadEnd =
        std::function<void(const QString& FromUserID, const QString& ToUserID, const QString& MD5FileName)>;
    using TOnPhoneMes = std::function<void(const TPhoneMesItem& PhoneMesItem)>;
    using TOnImFriendList = std::function<void(const QString& FriendList)>;
    using TOnUserState = std::function<void(int UserType, int UserCountOnline, const QString& UserID,
                                            const QString& NickName, bool IsOnline)>;
    using TOnText = std::function<void(const QString& Text)>;
    using TOnNotify = std::function<void()>;
    using TOnAddUserToImUserList = std::function<void(TMeInfo& UserInfo)>;
    // Shared files, music, account.
    using TOnFileResult = std::function<void(bool IsOk, int ID)>;
    using TOnFileText = std::function<void(bool IsOk, const QString& Text)>;
    using TOnFileUpEnd = std::function<void(int ID)>;
    using TOnMusic = std::function<void(const TMusicItem& MusicItem)>;

    using TClock = std::function<QDateTime()>;

    // This is the heartbeat timer's period; at 6000 ms, one minute holds ten ticks.
    static constexpr int HeartbeatInterval = 6000;   // ms
    // This limit is in seconds while the interval is in milliseconds, so comparing the two needs a
    // factor of 1000. For example, 60 s of silence is 60000 ms, the span of ten heartbeat
    // intervals.
    static constexpr int HeartbeatSilenceLimit = 60; // s
    // GetShareFileList uses this as its singleShot delay, so the catalogue request leaves one
    // second after the call returns.
    static constexpr int ShareFileListDelay = 1000;  // ms

    // FPaths keeps a reference to paths rather than a copy, so the TPathInfo passed here must
    // outlive the client.
    explicit TVrxAppClient(const TPathInfo& paths, QObject* parent = nullptr);
    // The destructor is declared here and defined out of line because FVrxClient is a unique_ptr
    // to a type that is only forward-declared in this header. Deleting it needs the complete
    // TVrxClient, which an inline destructor would not see.
    ~TVrxAppClient() override;

    // The logged-in user; the caller sets UserId and UserPwd before Login.
    TMeInfo MeInfo;

    // --- connection ---
    void Login();
    void Connect();
    void DisConnect();
    void SendData(const QString& AData);
    QString GetHost() const;
    int GetPort() const;
    // These are plain accessors over FIsTimeOut, which starts false.
    bool IsTimeOut() const { return FIsTimeOut; }
    void SetIsTimeOut(bool value) { FIsTimeOut = value; }
    const TServerSettings& Settings() const { return FSettings; }
    // This dereferences FVrxClient, so the transport must exist. The reference is valid only while
    // the client still owns it.
    TVrxClient& Transport() { return *FVrxClient; }
    // This reads the QTimer's active state. It reports whether heartbeat ticks are scheduled, not
    // whether the server answers them.
    bool IsHeartbeatRunning() const { return FHeartbeatTimer.isActive(); }
    // One heartbeat turn; run by the timer every HeartbeatInterval.
    void HeartbeatTimerTick();
    // The router: one inbound packet's text.
    void HandleReceivedData(const QString& text);
    // Time source of the heartbeat bookkeeping; tests inject their own.
    void SetClock(TClock clock) { FClock = std::move(clock); }

    // --- rooms ---
    void CreateRoom(const QString& vRoomName, const QString& vRoomPwd, const QString& vRoomMark,
                    const QString& vRoomNotice, const QString& vUserID, const QString& vDeptID,
                    const QString& vBelong, const QString& vCType);
    void EditRoom(int vRoomID, const QString& vRoomName, const QString& vRoomPwd, const QString& vRoomMark,
                  const QString& vBelong, const QString& vCType, const QString& vDeptID,
                  const QString& vCreateUser);
    void DeleteRoom(int vRoomID, const QString& vCreateUser);
    void EnterRoom(const QString& vDeptID, int vRoomID, const QString& vRoomCreateUser,
                   const QString& vRoomPwd, const QString& vBelong, const QString& vAssistantList);
    void ExitRoom(int vRoomID, const QString& vRoomCreateUser, const QString& vDeptID);
    void SetAssistant(int RoomID, const QString& UserID, const QString& DeptId);
    void KickUser(int RoomID, const QString& UserID, const QString& DeptId);
    void ChageAssistant(int RoomID, const QString& AssistantList, const QString& DeptId);
    void ChageBackList(int RoomID, const QString& BackList, const QString& DeptId);
    void GetBox(int roomid, const QString& operid);

    // --- messages ---
    void SendMes(const TMessageItem& MessageItem);
    void SendCmd(const TOrderItem& OrderItem);
    void SendNotice(int RoomID, int NoticeType, const QString& Content);
    void SendImageUploadEnd(int vRoomID, const QString& vMd5FileName);
    void SendIMMessage(const TMessageItem& MessageItem);
    void SendPhoneMessage(const TPhoneMesItem& PhoneMesItem);
    void RequestFriendList();
    void SendIMImageUploadEnd(const QString& vUserID, const QString& vMd5FileName);
    void DisConnectUser(const QString& UserID, const QString& reason);
    void SetNoDisturb(bool IsAllowDisturb);
    void GetCmdCms(const QString& expertid, bool IsGetCMs);
    void SendHeartbeat();

    // --- shared files, music, account ---
    // Sent ShareFileListDelay ms later, without blocking the caller.
    void GetShareFileList(const QString& UserID);
    void AddFileShare(const TFileItem& FileItem);
    void FileUpEnd(int ID);
    void EditFileShare(int ID, const QString& FileName, const QString& Pwd, const QString& Mark);
    void DelFileShare(int ID, const QString& SaveName);
    void PlayMusic(const TMusicItem& MusicItem);
    void Updateoauth_token(const QString& oauth_token, const QString& oauth_token_secret);
    void GetSeconds(const QString& operid);

    // --- friend list (entries owned by the client) ---
    void AddFriendInfo(std::unique_ptr<TMeInfo> UserInfo);
    void ClearFriendList();
    int GetFriendCount() const { return int(FFriendList.size()); }
    // There is no bounds check: Index must lie in 0..GetFriendCount()-1. The reference points at
    // the heap TMeInfo, not at the vector slot, so adding entries and letting the vector
    // reallocate leaves it valid.
    TMeInfo& GetFriendInfo(int Index) { return *FFriendList[size_t(Index)]; }
    int GetOnlieUserCountByType(int AUserType) const;
    // One entry of a friend list ("userlist" items and 10024 announcements).
    static std::unique_ptr<TMeInfo> ReadFriendEntry(const TJsonObject& o);
    // Newest entry first; IDs compare without regard to case.
    TMeInfo* FindFriendInfoByID(const QString& UserID);
    // Callers test the result for nullptr, as ApplyNoDisturb and ApplyGetCmdCms do with the ID
    // variant.
    TMeInfo* FindFriendInfoByNum(const QString& PhoneNum);

    // --- events ---
    void SetOnConnect(TOnConnect h) { FOnConnect = std::move(h); }
    void SetOnDisConnect(TOnDisConnect h) { FOnDisConnect = std::move(h); }
    void SetOnLogin(TOnLogin h) { FOnLogin = std::move(h); }
    void SetOnHeartbeat(TOnHeartbeat h) { FOnHeartbeat = std::move(h); }
    void SetOnCreateRoom(TOnCreateRoom h) { FOnCreateRoom = std::move(h); }
    void SetOnEditRoom(TOnEditRoom h) { FOnEditRoom = std::move(h); }
    void SetOnAddRoomItem(TOnAddRoomItem h) { FOnAddRoomItem = std::move(h); }
    void SetOnDeleteRoom(TOnDeleteRoom h) { FOnDeleteRoom = std::move(h); }
    void SetOnEnterRoom(TOnEnterRoom h) { FOnEnterRoom = std::move(h); }
    void SetOnExitRoom(TOnExitRoom h) { FOnExitRoom = std::move(h); }
    void SetOnAddRoomUserItem(TOnAddRoomUserItem h) { FOnAddRoomUserItem = std::move(h); }
    void SetOnSetAssistant(TOnRoomUser h) { FOnSetAssistant = std::move(h); }
    void SetOnKickUser(TOnRoomUser h) { FOnKickUser = std::move(h); }
    void SetOnChageBackList(TOnRoomList h) { FOnChageBackList = std::move(h); }
    void SetOnChageAssistant(TOnRoomList h) { FOnChageAssistant = std::move(h); }
    void SetOnGetBox(TOnGetBox h) { FOnGetBox = std::move(h); }
    void SetOnRecMes(TOnRecMes h) { FOnRecMes = std::move(h); }
    void SetOnRecCmd(TOnRecCmd h) { FOnRecCmd = std::move(h); }
    void SetOnRecNotice(TOnRecNotice h) { FOnRecNotice = std::move(h); }
    void SetOnImageUploadEnd(TOnImageUploadEnd h) { FOnImageUploadEnd = std::move(h); }
    void SetOnRecImSendMes(TOnRecMes h) { FOnRecImSendMes = std::move(h); }
    void SetOnRecPhoneMes(TOnPhoneMes h) { FOnRecPhoneMes = std::move(h); }
    void SetOnImFriendList(TOnImFriendList h) { FOnImFriendList = std::move(h); }
    void SetOnIMImageUploadEnd(TOnIMImageUploadEnd h) { FOnIMImageUploadEnd = std::move(h); }
    void SetOnUserState(TOnUserState h) { FOnUserState = std::move(h); }
    void SetOnPhoneSendMes(TOnPhoneMes h) { FOnPhoneSendMes = std::move(h); }
    void SetOnDisConnectUser(TOnText h) { FOnDisConnectUser = std::move(h); }
    void SetOnDecreaseCmsCount(TOnNotify h) { FOnDecreaseCmsCount = std::move(h); }
    // The handler receives a reference to an entry that FFriendList already owns, so the handler
    // must not free it.
    void SetOnAddUserToImUserList(TOnAddUserToImUserList h) { FOnAddUserToImUserList = std::move(h); }
    // A refused subscription to an expert's instructions; carries the text to show.
    void SetOnGetCmdCmsFailed(TOnText h) { FOnGetCmdCmsFailed = std::move(h); }
    void SetOnGetFileList(TOnFileText h) { FOnGetFileList = std::move(h); }
    void SetOnAddFileShare(TOnFileResult h) { FOnAddFileShare = std::move(h); }
    void SetOnEditFileShare(TOnFileText h) { FOnEditFileShare = std::move(h); }
    void SetOnDelFileShare(TOnFileResult h) { FOnDelFileShare = std::move(h); }
    void SetOnFileUpEnd(TOnFileUpEnd h) { FOnFileUpEnd = std::move(h); }
    void SetOnMusicPlay(TOnMusic h) { FOnMusicPlay = std::move(h); }
    void SetOnMusicPositon(TOnMusic h) { FOnMusicPositon = std::move(h); }
    void SetOnGetSeconds(TOnText h) { FOnGetSeconds = std::move(h); }

    // The text is built fresh on each call. ApplyGetCmdCms passes it to FOnGetCmdCmsFailed when
    // the server's answer has ok false.
    static QString GetCmdCmsFailedText() { return QStringLiteral("订阅短信失败咯，请联系管理员！"); }

private:
    // Calls a copy of the handler, so that a handler may replace or remove
    // itself (a window closing from inside its own event).
    template <class Handler, class... Args> static void Raise(const Handler& handler, Args&&... args)
    {
        // An unset event is skipped, so callers need no check of their own before raising.
        if (!handler)
            return;
        Handler copy = handler;
        // Arguments are forwarded once into the copy, so a unique_ptr argument moves straight into
        // the handler.
        copy(std::forward<Args>(args)...);
    }

    // UTC by default: it is compared, never shown, and reading the local zone for
    // every packet costs more than the rest of the packet's handling.
    QDateTime Now() const { return FClock ? FClock() : QDateTime::currentDateTimeUtc(); }
    // Every request method ends here with its protocol code and the writer holding that request's
    // fields.
    void Send(int code, const TJsonWriter& inner);
    void Dispatch(int code, const QString& data);
    // Newest entry first, without regard to case.
    TMeInfo* FindFriend(const QString& value, QString TMeInfo::*field);

    void HandleTransportConnect(bool connected);
    void HandleTransportDisconnect();
    void HandleConnectAnswer(const TJsonObject& o);
    void HandleLoginAnswer(const QString& data);
    void ApplyLoginAnswer(const TJsonObject& o);

    // The message and file routers return true for each code they list, whether or not a handler
    // is set, and false for any other code.
    bool DispatchRoomCode(int code, const TJsonObject& o);
    bool DispatchMessageCode(int code, const TJsonObject& o);
    bool DispatchFileCode(int code, const TJsonObject& o);
    bool HasHandler(int code) const;
    // This copies the server's allowdisturb flag into the matching friend entry; no event is
    // raised.
    void ApplyNoDisturb(const TJsonObject& o);
    // On success this updates the expert's friend entry; on failure it raises FOnGetCmdCmsFailed.
    void ApplyGetCmdCms(const TJsonObject& o);
    // The function is static and fills an item the caller supplies, so both music codes can share
    // it and then add their own fields.
    static void ReadMusicItem(const TJsonObject& o, TMusicItem& item);

    // The referenced TPathInfo is not owned; it belongs to whoever constructed the client.
    const TPathInfo& FPaths;
    // This is the sole owner of the transport; Transport() hands out a reference into it.
    std::unique_ptr<TVrxClient> FVrxClient;
    // Entries are held through unique_ptr so their addresses stay put when the vector grows.
    // FindFriend and GetFriendInfo hand out pointers and references into these entries.
    std::vector<std::unique_ptr<TMeInfo>> FFriendList;
    QTimer FHeartbeatTimer;
    TServerSettings FSettings;
    bool FIsTimeOut = false;
    // When FClock is empty, Now reads the system's UTC time.
    TClock FClock;

    // Every handler starts empty, so no event fires until its setter has been called.
    TOnConnect FOnConnect;
    TOnDisConnect FOnDisConnect;
    TOnLogin FOnLogin;
    TOnHeartbeat FOnHeartbeat;
    TOnCreateRoom FOnCreateRoom;
    TOnEditRoom FOnEditRoom;
    TOnAddRoomItem FOnAddRoomItem;
    TOnDeleteRoom FOnDeleteRoom;
    TOnEnterRoom FOnEnterRoom;
    TOnExitRoom FOnExitRoom;
    TOnAddRoomUserItem FOnAddRoomUserItem;
    TOnRoomUser FOnSetAssistant;
    TOnRoomUser FOnKickUser;
    TOnRoomList FOnChageBackList;
    TOnRoomList FOnChageAssistant;
    TOnGetBox FOnGetBox;
    TOnRecMes FOnRecMes;
    TOnRecCmd FOnRecCmd;
    TOnRecNotice FOnRecNotice;
    TOnImageUploadEnd FOnImageUploadEnd;
    TOnRecMes FOnRecImSendMes;
    TOnPhoneMes FOnRecPhoneMes;
    TOnImFriendList FOnImFriendList;
    TOnIMImageUploadEnd FOnIMImageUploadEnd;
    TOnUserState FOnUserState;
    TOnPhoneMes FOnPhoneSendMes;
    TOnText FOnDisConnectUser;
    TOnNotify FOnDecreaseCmsCount;
    TOnAddUserToImUserList FOnAddUserToImUserList;
    TOnText FOnGetCmdCmsFailed;
    TOnFileText FOnGetFileList;
    TOnFileResult FOnAddFileShare;
    TOnFileText FOnEditFileShare;
    TOnFileResult FOnDelFileShare;
    TOnFileUpEnd FOnFileUpEnd;
    TOnMusic FOnMusicPlay;
    TOnMusic FOnMusicPositon;
    TOnText FOnGetSeconds;
};
