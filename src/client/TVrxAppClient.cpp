/*
 * Wraps a TVrxClient transport. The constructor routes its connect, disconnect and receive
 * callbacks to this object's handlers. Login connects if needed and sends the credentials. The
 * answer to the login starts the heartbeat timer, fills MeInfo and FSettings and requests the
 * friend list. Incoming text is unwrapped from its envelope and sent through Dispatch by code to
 * the matching handler or callback. Heartbeat ticks judge the link alive by the time since data
 * last arrived.
 */
#include "TVrxAppClient.h"

#include "Envelope.h"
#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"
#include "TKVOption.h"
#include "TPathInfo.h"
#include "TVrxClient.h"

#include <QLoggingCategory>

// The category defaults to warnings, so the qCDebug trace in HandleReceivedData stays silent
// unless debug output is enabled.
Q_LOGGING_CATEGORY(lcClient, "kv.client", QtWarningMsg)

TVrxAppClient::TVrxAppClient(const TPathInfo& paths, QObject* parent)
    : QObject(parent), FPaths(paths), FVrxClient(std::make_unique<TVrxClient>())
{
    FVrxClient->SetOnConnectEvent([this](bool connected) { HandleTransportConnect(connected); });
    FVrxClient->SetOnDisConnectEvent([this] { HandleTransportDisconnect(); });
    FVrxClient->SetOnReceiveDataSuccessEvent([this](const QString& text) { HandleReceivedData(text); });
    FHeartbeatTimer.setInterval(HeartbeatInterval);
    connect(&FHeartbeatTimer, &QTimer::timeout, this, &TVrxAppClient::HeartbeatTimerTick);
}

TVrxAppClient::~TVrxAppClient()
{
    FHeartbeatTimer.stop();
    ClearFriendList();
    // The callbacks are cleared before DisConnect, so the transport's disconnect does not call
    // back into an object that is being destroyed.
    FVrxClient->SetOnDisConnectEvent(nullptr);
    FVrxClient->SetOnConnectEvent(nullptr);
    FVrxClient->DisConnect();
}

// --- connection -----------------------------------------------------------

QString TVrxAppClient::GetHost() const
{
    // A new TKVOption is built from the paths on each call, so the current stored value is read
    // each time.
    return TKVOption(FPaths).Host();
}

int TVrxAppClient::GetPort() const
{
    return TKVOption(FPaths).Port();
}

void TVrxAppClient::Login()
{
    // FIsTimeOut is reset because HandleReceivedData drops every packet while it is set.
    FIsTimeOut = false;
    if (!FVrxClient->Connected()) {
        const TKVOption options(FPaths);
        FVrxClient->SetHost(options.Host());
        FVrxClient->SetPort(options.Port());
        FVrxClient->SetCodePage(options.CodePage());
        FVrxClient->Connect();
    }
    FVrxClient->ClearAllData();
    // The answer comes back as PC_Login and is handled by HandleLoginAnswer.
    Send(PC_Login, TJsonWriter().AddText("userid", MeInfo.UserId).AddText("userpwd", MeInfo.UserPwd));
}

void TVrxAppClient::Connect()
{
    Send(PC_Connect, TJsonWriter()
                         .AddText("userid", MeInfo.UserId)
                         .AddInt("sex", MeInfo.Sex)
                         .AddText("userpwd", MeInfo.UserPwd)
                         .AddInt("usertype", MeInfo.UserType)
                         .AddText("deptid", MeInfo.Deptid));
}

void TVrxAppClient::DisConnect()
{
    FVrxClient->DisConnect();
}

void TVrxAppClient::SendData(const QString& AData)
{
    FVrxClient->SendData(AData);
}

void TVrxAppClient::Send(int code, const TJsonWriter& inner)
{
    // The inner JSON text is wrapped in an envelope that carries the code, which Dispatch reads on
    // the other side.
    FVrxClient->SendData(BuildEnvelope(code, inner.Text()));
}

void TVrxAppClient::SendHeartbeat()
{
    Send(PC_Heartbeat,
         TJsonWriter()
             .AddText("deptid", MeInfo.Deptid)
             .AddText("userid", MeInfo.UserId)
             .AddText("datetime", Now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

void TVrxAppClient::HeartbeatTimerTick()
{
    // The timer is stopped during the tick and restarted at its end, so the next interval counts
    // from when this tick finishes.
    FHeartbeatTimer.stop();
    SendHeartbeat();
    // Seconds between now and the last received data, taken as an absolute value. The link counts
    // as alive only if that gap is within HeartbeatSilenceLimit and the transport still reports a
    // connection.
    const qint64 silence = qAbs(Now().secsTo(MeInfo.HeartbeatDate));
    const bool alive = silence <= HeartbeatSilenceLimit && FVrxClient->Connected();
    Raise(FOnHeartbeat, alive);
    FHeartbeatTimer.start();
}

void TVrxAppClient::HandleTransportConnect(bool connected)
{
    // Only a failed connect is handled here. A successful one waits for the server's answer.
    if (connected)
        return;
    FVrxClient->DisConnect();
    Raise(FOnConnect, false);
}

void TVrxAppClient::HandleTransportDisconnect()
{
    Raise(FOnDisConnect);
}

// --- router ---------------------------------------------------------------

void TVrxAppClient::HandleReceivedData(const QString& text)
{
    if (FIsTimeOut)
        return;
    // The time is refreshed before parsing, so any received text counts as a sign of life, even
    // text that fails to parse.
    MeInfo.HeartbeatDate = Now();
    TEnvelope envelope;
    if (!ParseEnvelope(text, envelope))
        return;
    qCDebug(lcClient) << "收到数据：" << envelope.Code;
    Dispatch(envelope.Code, envelope.Data);
}

void TVrxAppClient::Dispatch(int code, const QString& data)
{
    switch (code) {
    case PC_Heartbeat:
        MeInfo.HeartbeatDate = Now();
        return;
    case PC_Login:
        // The login answer gets the raw text because HandleLoginAnswer parses it itself and starts
        // the heartbeat even when the text is unreadable.
        HandleLoginAnswer(data);
        return;
    case PC_DecreaseCmsCount:
        // Carries nothing worth reading.
        if (FOnDecreaseCmsCount) {
            // The count is decremented only when a handler is set.
            --MeInfo.PhoneMesCount;
            Raise(FOnDecreaseCmsCount);
        }
        return;
    default:
        break;
    }
    // Codes nobody listens for are dropped before the JSON is parsed.
    if (!HasHandler(code))
        return;
    TJsonReader reader;
    if (!reader.Parse(data) || !reader.IsObject())
        return; // an unreadable inner text drops this packet only
    const TJsonObject o = reader.Root();
    switch (code) {
    case PC_Connect:
        HandleConnectAnswer(o);
        return;
    case PC_NoDisturb:
        ApplyNoDisturb(o);
        return;
    case PC_GetCmdCms:
        ApplyGetCmdCms(o);
        return;
    default:
        // The room dispatcher is tried first, then the message dispatcher, then the file
        // dispatcher. Each reports whether the code was its own.
        if (!DispatchRoomCode(code, o) && !DispatchMessageCode(code, o))
            DispatchFileCode(code, o);
    }
}

bool TVrxAppClient::HasHandler(int code) const
{
    switch (code) {
    case PC_Connect:
    case PC_NoDisturb:
    case PC_GetCmdCms:
        return true; // state changes whether or not anyone listens
    case PC_CreateRoom:
        return bool(FOnCreateRoom);
    case PC_DeleteRoom:
        return bool(FOnDeleteRoom);
    case PC_EnterRoom:
        return bool(FOnEnterRoom);
    case PC_RoomMessage:
        return bool(FOnRecMes);
    case PC_RoomCommand:
        return bool(FOnRecCmd);
    case PC_Notice:
        return bool(FOnRecNotice);
    case PC_RoomList:
        return bool(FOnAddRoomItem);
    case PC_SetAssistant:
        return bool(FOnSetAssistant);
    case PC_RoomUserList:
        return bool(FOnAddRoomUserItem);
    case PC_ExitRoom:
        return bool(FOnExitRoom);
    case PC_EditRoom:
        return bool(FOnEditRoom);
    case PC_KickUser:
        return bool(FOnKickUser);
    case PC_ChangeBackList:
        return bool(FOnChageBackList);
    case PC_ChangeAssistant:
        return bool(FOnChageAssistant);
    case PC_ImageUploadEnd:
        return bool(FOnImageUploadEnd);
    case PC_ImMessage:
        return bool(FOnRecImSendMes);
    case PC_PhoneMessage:
        return bool(FOnRecPhoneMes);
    case PC_FriendList:
        return bool(FOnImFriendList);
    case PC_ImImageUploadEnd:
        return bool(FOnIMImageUploadEnd);
    case PC_UserState:
        return bool(FOnUserState);
    case PC_PhoneReply:
        return bool(FOnPhoneSendMes);
    case PC_DisConnectUser:
        return bool(FOnDisConnectUser);
    case PC_AddFileShare:
        return bool(FOnAddFileShare);
    case PC_EditFileShare:
        return bool(FOnEditFileShare);
    case PC_DelFileShare:
        return bool(FOnDelFileShare);
    case PC_FileUpEnd:
        return bool(FOnFileUpEnd);
    case PC_ShareFileList:
        return bool(FOnGetFileList);
    case PC_AddUserToImUserList:
        return bool(FOnAddUserToImUserList);
    case PC_PlayMusic:
        return bool(FOnMusicPlay);
    case PC_MusicPosition:
        return bool(FOnMusicPositon);
    case PC_GetBox:
        return bool(FOnGetBox);
    case PC_GetSeconds:
        return bool(FOnGetSeconds);
    default:
        // Codes not listed here are dropped in Dispatch without being parsed.
        return false; // 10004, 10036 and anything unknown
    }
}

void TVrxAppClient::HandleConnectAnswer(const TJsonObject& o)
{
    const bool ok = o.Bool("ok");
    // A refused connect closes the transport before listeners hear about it.
    if (!ok)
        FVrxClient->DisConnect();
    Raise(FOnConnect, ok);
}

void TVrxAppClient::HandleLoginAnswer(const QString& data)
{
    MeInfo.HeartbeatDate = Now();
    // The heartbeat starts on any login answer, even one whose text is unreadable or which reports
    // an error.
    FHeartbeatTimer.start();
    TJsonReader reader;
    if (!reader.Parse(data) || !reader.IsObject())
        return;
    const TJsonObject o = reader.Root();
    const qint64 errorid = o.Int("errorid");
    // errorid 0 is success. Only then are the fields applied and the friend list requested. Any
    // other value is still passed to FOnLogin.
    if (errorid == 0) {
        ApplyLoginAnswer(o);
        RequestFriendList();
    }
    Raise(FOnLogin, int(errorid));
}

// The mapping from JSON keys to fields is not uniform. For example, "fnotice" fills notice, and
// "OnlineTime" keeps its capitals.
void TVrxAppClient::ApplyLoginAnswer(const TJsonObject& o)
{
    MeInfo.Deptid = o.Text("deptid");
    MeInfo.Belong = o.Text("belong");
    MeInfo.IfOpen = o.Bool("ifopen");
    MeInfo.UserType = qint32(o.Int("usertype"));
    MeInfo.IBTeach = o.Bool("fromuseribteach");
    MeInfo.IBOperID = o.Text("iboperid");
    MeInfo.Vipsdate = o.Text("vipsdate");
    MeInfo.Vipedate = o.Text("vipedate");
    MeInfo.Logindate = o.Text("logindate");
    MeInfo.OnlineTime = o.Number("OnlineTime");
    MeInfo.Sex = qint32(o.Int("sex"));
    MeInfo.NickName = o.Text("nickname");
    MeInfo.OperName = o.Text("opername");
    MeInfo.DeptName = o.Text("deptname");
    MeInfo.EnumModule = o.Text("enummodule");
    MeInfo.PhoneNum = o.Text("phonenum");
    MeInfo.UserList = o.Text("userlist");
    MeInfo.PhoneMesCount = qint32(o.Int("phonemescount"));
    MeInfo.oauth_token = o.Text("oauth_token");
    MeInfo.oauth_token_secret = o.Text("oauth_token_secret");
    MeInfo.Jifen = qint32(o.Int("jifen"));
    MeInfo.Money = qint32(o.Int("money"));
    MeInfo.Role = o.Text("role");
    FSettings.systemappkey = o.Text("systemappkey");
    FSettings.systemappsecret = o.Text("systemappsecret");
    FSettings.systemoauth_token = o.Text("systemoauth_token");
    FSettings.systemoauth_token_secret = o.Text("systemoauth_token_secret");
    FSettings.systemnotice = o.Text("systemnotice");
    FSettings.deptnotice = o.Text("deptnotice");
    FSettings.notice = o.Text("fnotice");
    FSettings.StockUrl = o.Text("stockurl");
    FSettings.FuturesUrl = o.Text("futuresurl");
    FSettings.GlobalUrl = o.Text("globalurl");
    FSettings.WaihuiUrl = o.Text("waihuiurl");
    FSettings.SysTime = o.Text("systime");
    FSettings.FtpHost = o.Text("ftphost");
    FSettings.FtpPort = qint32(o.Int("ftpport"));
    FSettings.FtpUser = o.Text("ftpuser");
    FSettings.FtpPwd = o.Text("ftppwd");
    FSettings.FtpRootDir = o.Text("ftprootdir");
    FSettings.ImageWebRoot = o.Text("imagewebroot");
    FSettings.FileWebRoot = o.Text("filewebroot");
    FSettings.friendlistwebroot = o.Text("friendlistwebroot");
}

// --- friend list ----------------------------------------------------------

void TVrxAppClient::AddFriendInfo(std::unique_ptr<TMeInfo> UserInfo)
{
    // The list takes ownership of the entry. ClearFriendList and the destructor free all entries.
    FFriendList.push_back(std::move(UserInfo));
}

void TVrxAppClient::ClearFriendList()
{
    FFriendList.clear();
}

int TVrxAppClient::GetOnlieUserCountByType(int AUserType) const
{
    int count = 0;
    for (const auto& info : FFriendList)
        if (info->IsOnline && info->UserType == AUserType)
            ++count;
    return count;
}

TMeInfo* TVrxAppClient::FindFriend(const QString& value, QString TMeInfo::*field)
{
    // The search runs newest first, so when an ID or number appears twice, the most recently added
    // entry is returned. Comparison ignores case.
    for (auto it = FFriendList.rbegin(); it != FFriendList.rend(); ++it)
        if (((**it).*field).compare(value, Qt::CaseInsensitive) == 0)
            return it->get();
    return nullptr;
}

TMeInfo* TVrxAppClient::FindFriendInfoByID(const QString& UserID)
{
    return FindFriend(UserID, &TMeInfo::UserId);
}

TMeInfo* TVrxAppClient::FindFriendInfoByNum(const QString& PhoneNum)
{
    return FindFriend(PhoneNum, &TMeInfo::PhoneNum);
}
