/*
 * A TCP chat server that holds every client connection by shared pointer, keyed by id, and routes
 * decoded JSON envelopes to handlers by protocol code. Each accepted socket becomes a
 * TServerConnection whose packet and close callbacks lead to HandlePacket and HandleClosed.
 * Outgoing packets are queued per connection and written together in FlushAll, which runs when the
 * poller finishes a batch of ready sockets or from a queued call. Closing overflowed clients and
 * freeing closed ones also wait for a later turn, so no caller's loop over connections changes
 * under it. Timers close idle connections and relay phone replies.
 */
#include "TChatServer.h"

#include "Envelope.h"
#include "ProtocolCodes.h"
#include "TJsonReader.h"
#include "TJsonWriter.h"

#include <QLoggingCategory>

// Messages below warning are off by default, so the qCInfo lines here show only when the category
// is enabled.
Q_LOGGING_CATEGORY(lcServer, "kv.server", QtWarningMsg)

namespace {

// Because sweeps run this often, an idle connection is closed up to about two seconds after it
// passes IdleSeconds.
constexpr int SweepIntervalMs = 2000;

} // namespace

TChatServer::TChatServer(const TServerConfig& config, TServerStore& store, QObject* parent)
    : QTcpServer(parent), FConfig(config), FStore(store), FCipher(config.TokenKey)
{
    FClock.start();
    // What the ready sockets asked for goes out as soon as they are all handled.
    FPoller.SetOnBatchDone([this] { FlushAll(); });
    connect(&FSweepTimer, &QTimer::timeout, this, &TChatServer::SweepIdle);
    FSweepTimer.start(SweepIntervalMs);
    connect(&FInboxTimer, &QTimer::timeout, this, &TChatServer::RelayPhoneReplies);
    // Zero or a negative value leaves the inbox timer stopped, so phone replies are not relayed.
    if (FConfig.InboxPollSeconds > 0)
        FInboxTimer.start(FConfig.InboxPollSeconds * 1000);
    setMaxPendingConnections(1024);
}

TChatServer::~TChatServer()
{
    // Write every open session's login log before the store goes away.
    std::vector<TConnectionPtr> all;
    // Copied first so the loop does not walk FConnections while Logout and Close run. The shared
    // pointers also keep each connection alive until the loop ends.
    for (auto& [id, connection] : FConnections)
        all.push_back(connection);
    for (const TConnectionPtr& connection : all) {
        Logout(*connection);
        // The handlers are cleared before Close, so closing cannot call HandlePacket or
        // HandleClosed on a server being destroyed.
        connection->SetHandlers(nullptr, nullptr);
        connection->Close();
    }
}

bool TChatServer::Start(const QHostAddress& address, quint16 port, QString* error)
{
    // Fails before listening when the poller has no epoll set. error must point to a string.
    if (!FPoller.IsValid()) {
        *error = QStringLiteral("no epoll set");
        return false;
    }
    // The backlog takes effect at listen, so it is set first.
    setListenBacklogSize(1024);
    if (!listen(address, port)) {
        *error = errorString();
        return false;
    }
    return true;
}

void TChatServer::incomingConnection(qintptr descriptor)
{
    auto connection = std::make_shared<TServerConnection>(FPoller, descriptor, FNextId++,
                                                          FConfig.MaxPacketBytes, FConfig.MaxQueuedBytes);
    // A new session starts with activity set to now, so the next sweep does not close it, and with
    // a full flood bucket.
    connection->Session().LastActivityMs = Now();
    connection->Session().FloodTokens = FConfig.FloodBurst;
    connection->Session().FloodCheckedMs = Now();
    connection->SetHandlers([this](TServerConnection& c, const QByteArray& bytes) { HandlePacket(c, bytes); },
                            [this](TServerConnection& c) { HandleClosed(c); });
    FConnections.emplace(connection->Id(), connection);
}

TChatServer::TConnectionPtr TChatServer::Shared(TServerConnection& connection) const
{
    // Null when the connection has already left FConnections, for example after HandleClosed.
    const auto it = FConnections.find(connection.Id());
    return it == FConnections.end() ? TConnectionPtr() : it->second;
}

TServerConnection* TChatServer::OnlineConnection(const QString& userId) const
{
    // FOnline is keyed by the lowercase user id, so "KF01" and "kf01" find the same connection.
    const auto it = FOnline.constFind(userId.toLower());
    return it == FOnline.constEnd() ? nullptr : it->get();
}

void TChatServer::HandleClosed(TServerConnection& connection)
{
    Logout(connection);
    const auto it = FConnections.find(connection.Id());
    if (it == FConnections.end())
        return;
    // Freed on the next turn: we may be inside this connection's own call.
    FClosed.push_back(it->second);
    FConnections.erase(it);
    // However many connections close in one turn, only one CollectClosed is queued.
    if (!FCollectScheduled) {
        FCollectScheduled = true;
        QMetaObject::invokeMethod(this, &TChatServer::CollectClosed, Qt::QueuedConnection);
    }
}

void TChatServer::CollectClosed()
{
    FCollectScheduled = false;
    // Dropping the last shared pointers here frees the connections outside their own calls.
    FClosed.clear();
}

bool TChatServer::AllowPacket(TSession& session)
{
    // A rate of zero or less turns flood limiting off, and the bucket is not updated.
    if (FConfig.FloodRate <= 0)
        return true;
    const qint64 now = Now();
    // Token bucket: with FloodRate 10 and FloodBurst 20, 300 ms of quiet adds 3 tokens, and the
    // total never exceeds 20. Each allowed packet costs one token.
    session.FloodTokens = qMin(FConfig.FloodBurst, session.FloodTokens + (now - session.FloodCheckedMs) *
                                                                             FConfig.FloodRate / 1000.0);
    session.FloodCheckedMs = now;
    // A client counts as recovered once half its burst is back.
    if (session.FloodTokens >= FConfig.FloodBurst / 2)
        session.FloodRefusedSinceMs = -1;
    if (session.FloodTokens >= 1.0) {
        session.FloodTokens -= 1.0;
        return true;
    }
    // Only the first refusal of a run is stamped; the reset above ends the run.
    if (session.FloodRefusedSinceMs < 0)
        session.FloodRefusedSinceMs = now;
    return false;
}

void TChatServer::HandlePacket(TServerConnection& connection, const QByteArray& bytes)
{
    TSession& session = connection.Session();
    // Activity is noted even for refused packets, so a flooding client is dropped by the rule
    // below rather than swept as idle.
    session.LastActivityMs = Now();
    if (!AllowPacket(session)) {
        // A burst is only throttled; a client that stays over the limit is
        // dropped, after what it was allowed has been sent.
        if (Now() - session.FloodRefusedSinceMs > qint64(FConfig.FloodDropSeconds) * 1000) {
            qCInfo(lcServer) << "dropping flooding connection" << connection.PeerAddress();
            // Logged out at once, but the connection closes only after its queued packets have
            // been written.
            Logout(connection);
            connection.CloseAfterFlush();
        }
        return;
    }
    TEnvelope envelope;
    // Packets that cannot be decoded, or are not an envelope, are ignored without a reply.
    if (!ParseEnvelope(FCodec.Decode(bytes), envelope))
        return;
    TJsonReader reader;
    if (!reader.Parse(envelope.Data) || !reader.IsObject()) {
        // A heartbeat needs no body, so it is the only code answered when the JSON is bad or not
        // an object.
        if (envelope.Code != PC_Heartbeat)
            return;
    }
    Dispatch(connection, envelope.Code, envelope.Version, reader.Root());
}

void TChatServer::Dispatch(TServerConnection& c, int code, int version, const TJsonObject& o)
{
    if (code == PC_Heartbeat) {
        Send(c, PC_Heartbeat, TJsonWriter());
        return;
    }
    if (code == PC_Login) {
        HandleLogin(c, o, version);
        return;
    }
    if (!c.Session().LoggedIn)
        return; // nothing but a login before a login
    switch (code) {
    case PC_Connect:
        HandleConnect(c);
        break;
    case PC_CreateRoom:
        HandleCreateRoom(c, o);
        break;
    case PC_DeleteRoom:
        HandleDeleteRoom(c, o);
        break;
    case PC_EnterRoom:
        HandleEnterRoom(c, o);
        break;
    case PC_RoomMessage:
        HandleRoomMessage(c, o);
        break;
    case PC_RoomCommand:
        HandleRoomCommand(c, o);
        break;
    case PC_Notice:
        HandleNotice(c, o);
        break;
    case PC_SetAssistant:
    case PC_KickUser:
        HandleMemberChange(c, code, o);
        break;
    case PC_ExitRoom:
        HandleExitRoom(c, o);
        break;
    case PC_EditRoom:
        HandleEditRoom(c, o);
        break;
    case PC_ChangeBackList:
    case PC_ChangeAssistant:
        HandleListChange(c, code, o);
        break;
    case PC_ImageUploadEnd:
        HandleImageUploadEnd(c, o);
        break;
    case PC_ImMessage:
        HandleImMessage(c, o);
        break;
    case PC_PhoneMessage:
        HandlePhoneMessage(c, o);
        break;
    case PC_FriendList:
        HandleFriendList(c);
        break;
    case PC_ImImageUploadEnd:
        HandleImImageUploadEnd(c, o);
        break;
    case PC_DisConnectUser:
        HandleDisConnectUser(c, o);
        break;
    case PC_NoDisturb:
        HandleNoDisturb(c, o);
        break;
    case PC_AddFileShare:
        HandleAddFile(c, o);
        break;
    case PC_EditFileShare:
    case PC_DelFileShare:
    case PC_FileUpEnd:
        HandleFileChange(c, code, o);
        break;
    case PC_ShareFileList:
        HandleFileList(c, o);
        break;
    case PC_GetCmdCms:
        HandleGetCmdCms(c, o);
        break;
    case PC_PlayMusic:
    case PC_MusicPosition:
        HandleMusic(c, code, o);
        break;
    case PC_UpdateOauthToken:
        HandleTokens(c, o);
        break;
    case PC_GetBox:
        HandleGetBox(c, o);
        break;
    case PC_GetSeconds:
        HandleGetSeconds(c, o);
        break;
    default:
        break; // codes only the server sends, and unknown codes
    }
}

QByteArray TChatServer::Packet(int code, const TJsonWriter& inner)
{
    QByteArray bytes = FCodec.Encode(BuildEnvelope(code, inner.Text()));
    // The NUL byte is appended after encoding, outside the encoded text.
    bytes.append('\0');
    return bytes;
}

void TChatServer::Deliver(TServerConnection& connection, const QByteArray& packet)
{
    // Noted first so ScheduleClose runs only on the change to overflowed, and then only once for
    // the connection.
    const bool wasOverflowed = connection.Overflowed();
    if (!connection.Queue(packet)) {
        // Closed after the current loop: the caller may be walking a list
        // that closing would change.
        if (!wasOverflowed && connection.Overflowed())
            ScheduleClose(connection);
        return;
    }
    // A connection is added to FToFlush only when MarkForFlush returns true; FlushAll clears the
    // mark again.
    if (connection.MarkForFlush()) {
        if (TConnectionPtr shared = Shared(connection))
            FToFlush.push_back(std::move(shared));
    }
    // One queued FlushAll per turn. If the poller's batch callback flushes first, the queued call
    // finds empty lists but still writes pending history.
    if (!FFlushScheduled) {
        FFlushScheduled = true;
        QMetaObject::invokeMethod(this, &TChatServer::FlushAll, Qt::QueuedConnection);
    }
}

void TChatServer::Send(TServerConnection& connection, int code, const TJsonWriter& inner)
{
    Deliver(connection, Packet(code, inner));
}

void TChatServer::ScheduleClose(TServerConnection& connection)
{
    // A connection no longer in FConnections is not scheduled.
    if (TConnectionPtr shared = Shared(connection)) {
        FToClose.push_back(std::move(shared));
        if (!FFlushScheduled) {
            FFlushScheduled = true;
            QMetaObject::invokeMethod(this, &TChatServer::FlushAll, Qt::QueuedConnection);
        }
    }
}

void TChatServer::FlushAll()
{
    // Cleared first, so a Deliver that happens during this flush schedules another one.
    FFlushScheduled = false;
    std::vector<TConnectionPtr> overflowed;
    // Each list is swapped out before it is walked, so anything queued while closing or flushing
    // goes into a fresh list for the next FlushAll.
    overflowed.swap(FToClose);
    for (const TConnectionPtr& connection : overflowed) {
        qCInfo(lcServer) << "dropping a client that stopped reading" << connection->Session().Account.OperID;
        connection->Close();
    }
    std::vector<TConnectionPtr> batch;
    batch.swap(FToFlush);
    for (const TConnectionPtr& connection : batch) {
        connection->ClearFlushMark();
        connection->Flush();
    }
    // The receivers first, the archive after.
    FStore.WritePendingHistory();
}

void TChatServer::SweepIdle()
{
    const qint64 limit = qint64(FConfig.IdleSeconds) * 1000;
    // IdleSeconds of zero or less turns the sweep off. With 60, a connection silent for 61 s
    // exceeds the 60000 ms limit and is closed.
    if (limit <= 0)
        return;
    // Collected first because closing a connection can run HandleClosed, which erases it from
    // FConnections.
    std::vector<TConnectionPtr> silent;
    for (auto& [id, connection] : FConnections)
        if (Now() - connection->Session().LastActivityMs > limit)
            silent.push_back(connection);
    for (const TConnectionPtr& connection : silent) {
        qCInfo(lcServer) << "closing silent connection" << connection->Session().Account.OperID;
        connection->Close();
    }
}
