/*
 * Wraps one non-blocking client socket that is registered with the poller. ReadAvailable reads in
 * bounded chunks, feeds the bytes to the framer and passes each complete packet to the packet
 * handler. Queue appends outgoing packets to a deque with a capped total size, and Flush drains it
 * with gathering writes, asking the poller for write readiness only while the socket refuses data.
 * Close unregisters and closes the descriptor, drops pending output and framer state, and runs the
 * close handler at most once, because the handler is moved out before it is called.
 */
#include "TServerConnection.h"

#include "TSocketPoller.h"

#include <QHostAddress>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace {

constexpr qsizetype ReadChunk = 64 * 1024;
// Reads per notification before other connections get their turn.
constexpr int ReadsPerTurn = 4;
// Cap on iovec entries per writev; a longer queue is sent over further rounds of the Flush loop.
constexpr int MaxIoVectors = 256;

// Remote address as text, or an empty string when getpeername fails.
QString PeerOf(int fd)
{
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return QString();
    QHostAddress host(reinterpret_cast<sockaddr*>(&address));
    return host.toString();
}

} // namespace

TServerConnection::TServerConnection(TSocketPoller& poller, qintptr descriptor, quint64 id,
                                     qsizetype maxPacketBytes, qsizetype maxQueuedBytes)
    : FDescriptor(int(descriptor)), FId(id), FFramer(maxPacketBytes), FMaxQueuedBytes(maxQueuedBytes),
      FPoller(poller)
{
    // Non-blocking so read and writev return EAGAIN instead of stalling the loop; TCP_NODELAY
    // sends small packets without waiting to coalesce them.
    fcntl(FDescriptor, F_SETFL, fcntl(FDescriptor, F_GETFL) | O_NONBLOCK);
    const int one = 1;
    setsockopt(FDescriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    FPeer = PeerOf(FDescriptor);
    FPoller.Add(FDescriptor, *this);
}

TServerConnection::~TServerConnection()
{
    // Cleared first so that destroying the connection never calls the owner's close handler.
    FOnClose = nullptr;
    Close();
}

void TServerConnection::SetHandlers(TPacketHandler onPacket, TCloseHandler onClose)
{
    FOnPacket = std::move(onPacket);
    FOnClose = std::move(onClose);
}

void TServerConnection::ReadAvailable()
{
    char buffer[ReadChunk];
    // At most 4 reads of 64 KiB, so 256 KiB per call; anything beyond that stays in the socket
    // while other connections get their turn.
    for (int turn = 0; turn < ReadsPerTurn && IsOpen(); ++turn) {
        const ssize_t got = ::read(FDescriptor, buffer, sizeof(buffer));
        if (got == 0) {
            Close();
            return;
        }
        if (got < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Close();
            return;
        }
        QByteArrayList packets;
        const bool fits = FFramer.Feed(QByteArrayView(buffer, got), packets);
        for (const QByteArray& packet : packets) {
            // A handler may close the connection or ask for close-after-flush; the rest of this
            // read's packets are then dropped.
            if (!IsOpen() || FCloseAfterFlush)
                return;
            if (FOnPacket)
                FOnPacket(*this, packet);
        }
        if (!fits) {
            // A packet without its end inside the cap: the peer is not speaking our protocol.
            Close();
            return;
        }
        // A read shorter than the buffer means the socket is drained for now, so no further read
        // is tried.
        if (got < qsizetype(sizeof(buffer)))
            return;
    }
}

bool TServerConnection::Queue(const QByteArray& packet)
{
    if (!IsOpen() || FCloseAfterFlush || FOverflowed)
        return false;
    // Example: with an 8 MiB cap and 7.5 MiB queued, a 1 MiB packet overflows, and the whole queue
    // is discarded, not just this packet.
    if (FQueuedBytes + packet.size() > FMaxQueuedBytes) {
        // The owner closes it once it is safe to; nothing more is queued.
        FOutput.clear();
        FFirstOffset = 0;
        FQueuedBytes = 0;
        FOverflowed = true;
        return false;
    }
    FOutput.push_back(packet);
    FQueuedBytes += packet.size();
    return true;
}

void TServerConnection::Flush()
{
    while (IsOpen() && !FOutput.empty()) {
        iovec vectors[MaxIoVectors];
        int count = 0;
        for (auto it = FOutput.begin(); it != FOutput.end() && count < MaxIoVectors; ++it, ++count) {
            // Only the front packet can be partly sent; FFirstOffset skips the bytes of it already
            // written.
            const qsizetype skip = count == 0 ? FFirstOffset : 0;
            vectors[count].iov_base = const_cast<char*>(it->constData() + skip);
            vectors[count].iov_len = size_t(it->size() - skip);
        }
        const ssize_t written = ::writev(FDescriptor, vectors, count);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                if (!FWriteWanted) {
                    FWriteWanted = true;
                    FPoller.SetWriteWanted(FDescriptor, *this, true);
                }
                return;
            }
            Close();
            return;
        }
        // Pops fully written packets and moves the offset into the first unfinished one. Example:
        // packets of 100 and 50 bytes at offset 0, writev returns 120: the first is popped and the
        // offset becomes 20 in the second.
        FQueuedBytes -= written;
        qsizetype left = written;
        while (left > 0 && !FOutput.empty()) {
            const qsizetype rest = FOutput.front().size() - FFirstOffset;
            if (left < rest) {
                FFirstOffset += left;
                left = 0;
            } else {
                left -= rest;
                FOutput.pop_front();
                FFirstOffset = 0;
            }
        }
    }
    // Output is drained, so the poller stops waking this connection for write readiness.
    if (FWriteWanted && IsOpen()) {
        FWriteWanted = false;
        FPoller.SetWriteWanted(FDescriptor, *this, false);
    }
    if (FCloseAfterFlush && FOutput.empty())
        Close();
}

void TServerConnection::CloseAfterFlush()
{
    FCloseAfterFlush = true;
    Flush();
}

void TServerConnection::Close()
{
    if (FDescriptor < 0)
        return;
    FPoller.Remove(FDescriptor, *this);
    ::close(FDescriptor);
    // Set to -1 before the handler runs, so IsOpen is false inside it and a nested Close returns
    // at once.
    FDescriptor = -1;
    FOutput.clear();
    FQueuedBytes = 0;
    FFramer.Clear();
    if (FOnClose) {
        TCloseHandler handler = std::move(FOnClose);
        handler(*this);
    }
}
