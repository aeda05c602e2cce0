#pragma once

#include "TPacketFramer.h"
#include "TSession.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <memory>

// One client socket of the chat server. Reads whatever is available and splits
// it into packets; outgoing packets are queued (shared, never copied) and
// written with one gathering write per event-loop round by the server.
class TSocketPoller;

class TServerConnection
{
public:
    using TPacketHandler = std::function<void(TServerConnection&, const QByteArray& packet)>;
    using TCloseHandler = std::function<void(TServerConnection&)>;

    TServerConnection(TSocketPoller& poller, qintptr descriptor, quint64 id, qsizetype maxPacketBytes,
                      qsizetype maxQueuedBytes);
    ~TServerConnection();

    TServerConnection(const TServerConnection&) = delete;
    TServerConnection& operator=(const TServerConnection&) = delete;

    void SetHandlers(TPacketHandler onPacket, TCloseHandler onClose);

    quint64 Id() const { return FId; }
    bool IsOpen() const { return FDescriptor >= 0; }
    TSession& Session() { return FSession; }
    const TSession& Session() const { return FSession; }
    QString PeerAddress() const { return FPeer; }

    // Queues one whole packet (its 0 byte included). False when the
    // connection is closing, or when the client stopped reading and its queue
    // went over the cap: it is then Overflowed and its owner closes it.
    bool Queue(const QByteArray& packet);
    bool Overflowed() const { return FOverflowed; }
    bool HasPendingOutput() const { return !FOutput.empty(); }
    // Writes as much queued output as the socket takes now.
    void Flush();
    // Closes after the queued output has been written (or at once when the
    // socket refuses it).
    void CloseAfterFlush();
    void Close();
    // Reads what the socket has; the poller calls it when data is waiting.
    void ReadAvailable();

    // Whether the server already has this connection on its list to flush.
    bool MarkForFlush()
    {
        const bool wasMarked = FMarkedForFlush;
        FMarkedForFlush = true;
        return !wasMarked;
    }
    void ClearFlushMark() { FMarkedForFlush = false; }

private:
    int FDescriptor;
    quint64 FId;
    QString FPeer;
    TPacketFramer FFramer;
    qsizetype FMaxQueuedBytes;
    std::deque<QByteArray> FOutput;
    qsizetype FFirstOffset = 0; // bytes of FOutput.front() already written
    qsizetype FQueuedBytes = 0;
    bool FCloseAfterFlush = false;
    bool FMarkedForFlush = false;
    bool FOverflowed = false;
    TSocketPoller& FPoller;
    bool FWriteWanted = false;
    TSession FSession;
    TPacketHandler FOnPacket;
    TCloseHandler FOnClose;
};
