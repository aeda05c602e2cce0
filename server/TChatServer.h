/*
 * Declares the chat server, a QTcpServer that keeps each accepted connection in a shared-pointer
 * table keyed by a running number and maps each logged-in account's lower-case id to its
 * connection in a second table. Requests reach the handler for their code through Dispatch with
 * the connection and the parsed JSON object. The handlers in the other files take rights from the
 * connection's session, build answers with TJsonWriter and hand them to Send, Packet or Deliver.
 * Room state is loaded on demand into FRooms through LoadRoom, which may return null, and every
 * caller shown checks for that. Login, rooms, messages and files live in separate sources that
 * share these tables, the store, the cipher and the configuration.
 */
#pragma once

#include "AnsiCodec.h"
#include "TRoomState.h"
#include "TServerConfig.h"
#include "TServerConnection.h"
#include "TServerStore.h"
#include "TSocketPoller.h"
#include "TTokenCipher.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>
#include <QTimer>

#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

class TJsonObject;
class TJsonWriter;

// The chat server: one event loop owns every connection. Each packet is
// answered or relayed by the handler of its code; every right is checked
// against the session's authenticated account, never against request fields.
// A packet for many receivers is serialised once and queued to each; output
// is written once per event-loop round.
class TChatServer : public QTcpServer
{
    Q_OBJECT

public:
    // The configuration is copied into FConfig, but the store is held by reference, so it must
    // outlive the server.
    TChatServer(const TServerConfig& config, TServerStore& store, QObject* parent = nullptr);
    ~TChatServer() override;

    bool Start(const QHostAddress& address, quint16 port, QString* error);
    // Counts logged-in accounts in FOnline, not open sockets in FConnections, so a connection that
    // has not logged in is not counted.
    int OnlineCount() const { return int(FOnline.size()); }

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    using TConnectionPtr = std::shared_ptr<TServerConnection>;

    // --- transport ---
    void HandlePacket(TServerConnection& connection, const QByteArray& bytes);
    void HandleClosed(TServerConnection& connection);
    // Handlers that reach many receivers call Packet once and pass the same bytes to Deliver for
    // each one; Send is used for a single receiver.
    QByteArray Packet(int code, const TJsonWriter& inner);
    void Deliver(TServerConnection& connection, const QByteArray& packet);
    void Send(TServerConnection& connection, int code, const TJsonWriter& inner);
    void FlushAll();
    void ScheduleClose(TServerConnection& connection);
    void SweepIdle();
    void CollectClosed();
    // Works on the session's flood fields, which CompleteLogin seeds with FConfig.FloodBurst
    // tokens and the current clock reading.
    bool AllowPacket(TSession& session);
    // Milliseconds since FClock started; session times such as LastActivityMs and LoginAtMs use
    // this scale, and Logout divides the difference by 60000 to get minutes.
    qint64 Now() const { return FClock.elapsed(); }
    // HandleLogin turns the result into a weak_ptr, so a password check that finishes after the
    // connection is gone does not touch freed memory.
    TConnectionPtr Shared(TServerConnection& connection) const;
    // Callers pass ids in either case: CompleteLogin passes a lowered key, HandleDisConnectUser
    // passes the raw request text. A null result means the account is not logged in.
    TServerConnection* OnlineConnection(const QString& userId) const;
    void Dispatch(TServerConnection& connection, int code, int version, const TJsonObject& o);

    // --- accounts and presence (TChatServerLogin.cpp) ---
    void HandleLogin(TServerConnection& c, const TJsonObject& o, int version);
    void CompleteLogin(TServerConnection& c, const std::optional<TAccount>& account, bool passwordOk);
    void SendLoginAnswer(TServerConnection& c, const QString& friendList);
    QString FriendListJson(TSession& session);
    void HandleFriendList(TServerConnection& c);
    void Logout(TServerConnection& c);
    void AnnouncePresence(const TSession& subject, bool online);
    void AnnounceNewAccount(const TSession& subject);
    void HandleDisConnectUser(TServerConnection& c, const TJsonObject& o);
    void HandleNoDisturb(TServerConnection& c, const TJsonObject& o);
    // Returns true when from may send one-to-one messages to toUser.
    bool CanReach(const TSession& from, const QString& toUser) const;

    // --- rooms (TChatServerRooms.cpp) ---
    TRoomState* LoadRoom(int roomId);
    bool CanSeeRoom(const TAccount& account, const TRoomRecord& room) const;
    bool IsRoomManager(const TAccount& account, const TRoomRecord& room) const;
    bool IsMember(const TRoomState& room, const TServerConnection& c) const;
    void WriteRoom(TJsonWriter& w, const TRoomState& room, const TAccount& reader);
    void HandleConnect(TServerConnection& c);
    void HandleCreateRoom(TServerConnection& c, const TJsonObject& o);
    void HandleEditRoom(TServerConnection& c, const TJsonObject& o);
    void HandleDeleteRoom(TServerConnection& c, const TJsonObject& o);
    void HandleEnterRoom(TServerConnection& c, const TJsonObject& o);
    void HandleExitRoom(TServerConnection& c, const TJsonObject& o);
    void LeaveRoom(TServerConnection& c, TRoomState& room);
    void HandleMemberChange(TServerConnection& c, int code, const TJsonObject& o);
    void HandleListChange(TServerConnection& c, int code, const TJsonObject& o);
    void HandleGetBox(TServerConnection& c, const TJsonObject& o);
    void SendToRoomViewers(const TRoomRecord& room,
                           const std::function<QByteArray(const TAccount&)>& packetFor);
    void DeliverToRoom(const TRoomState& room, const QByteArray& packet);

    // --- messages (TChatServerMessages.cpp) ---
    void HandleRoomMessage(TServerConnection& c, const TJsonObject& o);
    void HandleRoomCommand(TServerConnection& c, const TJsonObject& o);
    void HandleNotice(TServerConnection& c, const TJsonObject& o);
    void HandleImageUploadEnd(TServerConnection& c, const TJsonObject& o);
    void HandleImMessage(TServerConnection& c, const TJsonObject& o);
    void HandleImImageUploadEnd(TServerConnection& c, const TJsonObject& o);
    void HandlePhoneMessage(TServerConnection& c, const TJsonObject& o);
    void HandleGetCmdCms(TServerConnection& c, const TJsonObject& o);
    void SendInstructionByPhone(TServerConnection& c, const QString& content);
    void RelayPhoneReplies();
    void WriteRoomItem(TJsonWriter& w, const THistoryRecord& item, const QString& deptId, bool isHistory);

    // --- files, music, account (TChatServerFiles.cpp) ---
    void HandleFileList(TServerConnection& c, const TJsonObject& o);
    void HandleAddFile(TServerConnection& c, const TJsonObject& o);
    void HandleFileChange(TServerConnection& c, int code, const TJsonObject& o);
    void HandleMusic(TServerConnection& c, int code, const TJsonObject& o);
    void HandleTokens(TServerConnection& c, const TJsonObject& o);
    void HandleGetSeconds(TServerConnection& c, const TJsonObject& o);

    // A const copy, so no handler can change settings while the server runs.
    const TServerConfig FConfig;
    TServerStore& FStore;
    TTokenCipher FCipher;
    // Members are destroyed in reverse order of declaration, so the poller is still alive while
    // FConnections releases every connection.
    TSocketPoller FPoller; // before the connections it watches
    AnsiCodec FCodec;
    QElapsedTimer FClock;
    quint64 FNextId = 1;
    std::unordered_map<quint64, TConnectionPtr> FConnections;
    // This is a second owner beside FConnections, so removing an entry here in Logout does not by
    // itself destroy the connection.
    QHash<QString, TConnectionPtr> FOnline; // lower-case account → its connection
    // LoadRoom hands out pointers into this map; std::unordered_map keeps element pointers valid
    // when later inserts rehash it.
    std::unordered_map<int, TRoomState> FRooms;
    std::vector<TConnectionPtr> FToFlush;
    std::vector<TConnectionPtr> FClosed;
    std::vector<TConnectionPtr> FToClose; // stopped reading; closed at the next flush
    bool FFlushScheduled = false;
    bool FCollectScheduled = false;
    QTimer FSweepTimer;
    QTimer FInboxTimer;
};
