/*
 * A single thread drives many nonblocking TCP clients through one epoll set, plus a timerfd that
 * bounds how long Step waits. Login opens connections in a bounded window and moves each one from
 * Connecting through LoggingIn and Joining to InRoom as protocol frames arrive. RunRow then has
 * client 0 send tagged, time-stamped messages and counts, per sequence, the deliveries seen by the
 * other clients. Outbound bytes collect in each connection's Out string. MarkDirty queues the
 * connection, and FlushDirty sends after each batch of events, watching EPOLLOUT only while bytes
 * remain. Login, Idle and RunRow all loop around Step, which is where every event is handled.
 */
#include "TFanoutLoop.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// The epoll key for the timer. Each connection's key is its index in FConns, so no connection
// index may equal this value.
constexpr uint32_t TimerKey = UINT32_MAX;
constexpr int MaxNotes = 30;
constexpr size_t MessageLength = 64;

// Monotonic nanoseconds. All deadlines, stamps and latencies use this clock, so message stamps
// compare directly with arrival times in this process.
int64_t NowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// Truncates toward zero, so Ns(0.2) gives 200000000.
int64_t Ns(double seconds)
{
    return int64_t(seconds * 1e9);
}

// User plus system CPU seconds of this process. RunRow takes the difference over a row to report
// the generator's own cost.
double GeneratorCpu()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Reads decimal digits, then requires a space and consumes both. For "12 34 ", value becomes 12
// and text becomes "34 ". It fails when there is no digit or the digits reach the end without a
// space, so the last field also needs a trailing space, which SendMessage writes.
bool ParseNumber(std::string_view& text, int64_t& value)
{
    size_t i = 0;
    value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9')
        value = value * 10 + (text[i++] - '0');
    if (i == 0 || i >= text.size() || text[i] != ' ')
        return false;
    text.remove_prefix(i + 1);
    return true;
}

// Picks rank floor(fraction * size), clamped to the last index, and returns it in milliseconds.
// For 200 values at 0.99, k = 198. nth_element reorders the vector in place. An empty vector gives
// 0.
double Percentile(std::vector<int64_t>& values, double fraction)
{
    if (values.empty())
        return 0;
    const size_t k = std::min(values.size() - 1, size_t(fraction * double(values.size())));
    std::nth_element(values.begin(), values.begin() + long(k), values.end());
    return double(values[k]) / 1e6;
}

} // namespace

// FReadBuffer is one 256 KiB recv scratch area shared by all connections; received bytes are
// copied into each connection's In before parsing. The timer is registered once here under
// TimerKey, and Step rearms it on every call.
TFanoutLoop::TFanoutLoop(const TFanoutProtocol& protocol) : FProtocol(protocol), FReadBuffer(256 * 1024)
{
    FEpoll = epoll_create1(EPOLL_CLOEXEC);
    FTimer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u32 = TimerKey;
    epoll_ctl(FEpoll, EPOLL_CTL_ADD, FTimer, &ev);
}

TFanoutLoop::~TFanoutLoop()
{
    // CloseAll must run before the epoll fd closes, because Close removes each socket from that
    // set.
    CloseAll();
    close(FTimer);
    close(FEpoll);
}

void TFanoutLoop::Note(const std::string& text)
{
    // FNotes keeps counting past the limit, so the suppression line prints exactly once, on call
    // MaxNotes + 1.
    if (FNotes++ < MaxNotes)
        std::fprintf(stderr, "  [%s] %s\n", FProtocol.Name(), text.c_str());
    else if (FNotes == MaxNotes + 1)
        std::fprintf(stderr, "  [%s] (further notes suppressed)\n", FProtocol.Name());
}

// Reuses the slot that Login sized and starts a nonblocking connect to loopback. Any failure
// counts as a failed login without touching FLoginPending. The login request is queued in Out at
// once but not sent yet: FlushDirty skips Connecting slots, and OnWritable sends it once the
// connect completes.
void TFanoutLoop::Open(uint16_t port, int index)
{
    TConn& conn = FConns[size_t(index)];
    conn = TConn();
    conn.Index = index;
    conn.Fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (conn.Fd < 0) {
        Note(std::string("socket: ") + std::strerror(errno));
        ++FLoginFailed;
        return;
    }
    // Small requests must leave at once, not wait for an acknowledgement.
    const int one = 1;
    setsockopt(conn.Fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A nonblocking connect normally reports EINPROGRESS. Its outcome shows up later as
    // writability, and OnWritable reads it from SO_ERROR.
    if (connect(conn.Fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 && errno != EINPROGRESS) {
        Note(std::string("connect: ") + std::strerror(errno));
        close(conn.Fd);
        conn.Fd = -1;
        ++FLoginFailed;
        return;
    }
    conn.State = TState::Connecting;
    conn.PollOut = true;
    epoll_event ev{};
    ev.events = EPOLLIN | EPOLLOUT;
    ev.data.u32 = uint32_t(index);
    epoll_ctl(FEpoll, EPOLL_CTL_ADD, conn.Fd, &ev);
    FProtocol.AppendLogin(conn.Out, index);
    ++FLoginPending;
}

// Closing before InRoom moves the client from pending to failed, so callers that count it
// differently, such as a refusal, adjust afterwards. A null why closes silently, with no note and
// no Disconnected count. The slot keeps its place with Fd -1, so indexes stay valid, and a second
// call returns early.
void TFanoutLoop::Close(TConn& conn, const char* why)
{
    if (conn.Fd < 0)
        return;
    if (conn.State == TState::Connecting || conn.State == TState::LoggingIn ||
        conn.State == TState::Joining) {
        --FLoginPending;
        ++FLoginFailed;
    }
    if (why) {
        Note("client " + FProtocol.UserId(conn.Index) + " closed: " + why);
        if (FInRow)
            ++FRow.Disconnected;
    }
    epoll_ctl(FEpoll, EPOLL_CTL_DEL, conn.Fd, nullptr);
    close(conn.Fd);
    conn.Fd = -1;
    conn.State = TState::Closed;
    conn.Out.clear();
    conn.OutPos = 0;
}

void TFanoutLoop::CloseAll()
{
    // Each Close is silent, then the slots are dropped, so the next Login starts from fresh TConn
    // values.
    for (TConn& conn : FConns)
        Close(conn, nullptr);
    FConns.clear();
    FDirty.clear();
    FLoginPending = 0;
}

int TFanoutLoop::InRoom() const
{
    return int(std::count_if(FConns.begin(), FConns.end(),
                             [](const TConn& c) { return c.State == TState::InRoom; }));
}

void TFanoutLoop::MarkDirty(TConn& conn)
{
    // The Dirty flag keeps each index in FDirty only once, however many frames append to Out
    // before the next flush.
    if (!conn.Dirty) {
        conn.Dirty = true;
        FDirty.push_back(conn.Index);
    }
}

void TFanoutLoop::FlushDirty()
{
    for (const int index : FDirty) {
        TConn& conn = FConns[size_t(index)];
        // The flag is cleared before flushing, so a Close inside Flush leaves no stale mark.
        // Connecting slots keep their bytes until OnWritable.
        conn.Dirty = false;
        if (conn.Fd >= 0 && conn.State != TState::Connecting)
            Flush(conn);
    }
    FDirty.clear();
}

// Sends Out from OutPos until done or EAGAIN, retrying on EINTR. Example: 300 bytes pending, send
// takes 200, then EAGAIN; OutPos becomes 200 and EPOLLOUT is enabled so Step calls back. Once
// everything is sent, the buffer resets and EPOLLOUT is dropped so an idle socket stops waking
// epoll. epoll_ctl runs only when the pending state changes.
void TFanoutLoop::Flush(TConn& conn)
{
    while (conn.OutPos < conn.Out.size()) {
        const ssize_t n =
            send(conn.Fd, conn.Out.data() + conn.OutPos, conn.Out.size() - conn.OutPos, MSG_NOSIGNAL);
        if (n > 0) {
            conn.OutPos += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        Close(conn, std::strerror(errno));
        return;
    }
    const bool pending = conn.OutPos < conn.Out.size();
    if (!pending) {
        conn.Out.clear();
        conn.OutPos = 0;
    }
    if (pending != conn.PollOut) {
        conn.PollOut = pending;
        epoll_event ev{};
        ev.events = EPOLLIN | (pending ? EPOLLOUT : 0u);
        ev.data.u32 = uint32_t(conn.Index);
        epoll_ctl(FEpoll, EPOLL_CTL_MOD, conn.Fd, &ev);
    }
}

// The first writability of a Connecting socket signals that the connect finished, and SO_ERROR
// says whether it failed. Step also routes EPOLLERR and EPOLLHUP here. On success the first
// heartbeat is due one interval later, and Flush sends the login request that Open queued.
void TFanoutLoop::OnWritable(TConn& conn)
{
    if (conn.State == TState::Connecting) {
        int error = 0;
        socklen_t len = sizeof error;
        getsockopt(conn.Fd, SOL_SOCKET, SO_ERROR, &error, &len);
        if (error != 0) {
            Close(conn, std::strerror(error));
            return;
        }
        conn.State = TState::LoggingIn;
        conn.NextHeartbeat = NowNs() + Ns(FProtocol.HeartbeatSeconds());
    }
    Flush(conn);
}

// Appends each read to In and splits it on the protocol delimiter, passing every complete frame to
// OnFrame. A short read means the socket is drained, so the loop returns. A full-buffer read may
// leave more data, so it reads again, up to four rounds. Because epoll is level-triggered, any
// remaining data wakes Step again.
void TFanoutLoop::OnReadable(TConn& conn)
{
    const char delimiter = FProtocol.Delimiter();
    // A few reads per wake-up keep one busy client from starving the others.
    for (int round = 0; round < 4 && conn.Fd >= 0; ++round) {
        const ssize_t n = recv(conn.Fd, FReadBuffer.data(), FReadBuffer.size(), 0);
        if (n == 0) {
            Close(conn, "closed by the server");
            return;
        }
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                Close(conn, std::strerror(errno));
            return;
        }
        // All frames from one read share this arrival time, which is the end point of their
        // latency.
        const int64_t now = NowNs();
        FLastArrival = now;
        conn.In.append(FReadBuffer.data(), size_t(n));
        size_t start = 0;
        // OnFrame can close the connection, for example on a refusal, and parsing stops then.
        while (conn.Fd >= 0) {
            const void* end = std::memchr(conn.In.data() + start, delimiter, conn.In.size() - start);
            if (!end)
                break;
            const size_t stop = size_t(static_cast<const char*>(end) - conn.In.data());
            OnFrame(conn, std::string_view(conn.In.data() + start, stop - start), now);
            start = stop + 1;
        }
        if (conn.Fd < 0)
            return;
        // The frame views handed to OnFrame point into In, so In changes only after all of them
        // are handled. Only consumed bytes are erased; a trailing partial frame waits for more
        // data.
        conn.In.erase(0, start);
        if (size_t(n) < FReadBuffer.size())
            return;
    }
}

void TFanoutLoop::OnFrame(TConn& conn, std::string_view frame, int64_t now)
{
    // Login frames advance the state only from the expected prior state, so repeated or late
    // confirmations are ignored. Replies such as pong and join are queued and go out at the next
    // FlushDirty.
    const TFrame f = FProtocol.Classify(frame, conn.Index);
    switch (f.Kind) {
    case TFrameKind::Other:
        break;
    case TFrameKind::Delivery:
        OnDelivery(conn, f.Text, now);
        break;
    case TFrameKind::History:
        ++FRow.History;
        break;
    case TFrameKind::Ping:
        FProtocol.AppendPong(conn.Out, f.Text);
        MarkDirty(conn);
        break;
    case TFrameKind::LoggedIn:
        if (conn.State == TState::LoggingIn) {
            conn.State = TState::Joining;
            FProtocol.AppendJoin(conn.Out, conn.Index);
            MarkDirty(conn);
        }
        break;
    case TFrameKind::InRoom:
        if (conn.State == TState::Joining) {
            conn.State = TState::InRoom;
            // A confirmed join frees a place in the pending window, letting Login open the next
            // client.
            --FLoginPending;
            ++FLoginReady;
            FLastReady = now;
        }
        break;
    case TFrameKind::Refused:
        if (conn.State == TState::LoggingIn || conn.State == TState::Joining) {
            if (FFirstRefusal.empty())
                FFirstRefusal = FProtocol.UserId(conn.Index) + ": " + std::string(f.Text);
            ++FLoginRefused;
            --FLoginFailed; // Close() counts it as failed; a refusal is counted apart
            Close(conn, nullptr);
        } else {
            Note(FProtocol.UserId(conn.Index) + ": " + std::string(f.Text));
        }
        break;
    case TFrameKind::Note:
        Note(FProtocol.UserId(conn.Index) + ": " + std::string(f.Text));
        break;
    }
}

void TFanoutLoop::OnDelivery(TConn& conn, std::string_view text, int64_t now)
{
    // Outside a row nothing is counted. The text must read "kvb <tag> <seq> <stamp> " as
    // SendMessage builds it. A wrong prefix, a bad number, a tag from another row, or an
    // out-of-range sequence or client all count as Stray.
    if (!FInRow || conn.Index == 0)
        return; // the sender's own echo is not a delivery
    int64_t tag = 0, seq = 0, stamp = 0;
    if (text.rfind("kvb ", 0) != 0) {
        ++FRow.Stray;
        return;
    }
    text.remove_prefix(4);
    if (!ParseNumber(text, tag) || !ParseNumber(text, seq) || !ParseNumber(text, stamp) || tag != FRowTag ||
        seq >= FRowMessages || conn.Index >= FRowClients) {
        ++FRow.Stray;
        return;
    }
    // FSeen holds one row of FRowMessages flags per client. With 100 messages, client 3 and seq 10
    // map to slot 310.
    uint8_t& seen = FSeen[size_t(conn.Index) * size_t(FRowMessages) + size_t(seq)];
    if (seen) {
        ++FRow.Duplicates;
        return;
    }
    seen = 1;
    // A sequence below the highest already seen from this client counts as out of order. LastSeq
    // only moves forward.
    if (seq < conn.LastSeq)
        ++FRow.OutOfOrder;
    else
        conn.LastSeq = int(seq);
    ++FRow.Received;
    // Latency is arrival minus the stamp, and the stamp is either the send time or the planned
    // send time.
    FLatency.push_back(now - stamp);
    FLastDelivery = now;
    FLastProgress = now;
    // A message completes once every client except the sender has it. A message already given up
    // left FInFlight when it was given up, so it is not decremented again.
    if (++FDelivered[size_t(seq)] == FRowClients - 1) {
        ++FCompleted;
        if (!FGivenUp[size_t(seq)])
            --FInFlight;
    }
}

// Scans at most every 200 ms. Each connection past Connecting whose NextHeartbeat has passed gets
// one heartbeat and a new deadline. A protocol that reports 0 gets none.
void TFanoutLoop::Heartbeats(int64_t now)
{
    if (FProtocol.HeartbeatSeconds() <= 0 || now < FNextHeartbeatScan)
        return;
    FNextHeartbeatScan = now + Ns(0.2);
    for (TConn& conn : FConns) {
        if (conn.Fd < 0 || conn.State == TState::Connecting || now < conn.NextHeartbeat)
            continue;
        FProtocol.AppendHeartbeat(conn.Out, conn.Index);
        conn.NextHeartbeat = now + Ns(FProtocol.HeartbeatSeconds());
        MarkDirty(conn);
    }
}

void TFanoutLoop::Step(int64_t wakeAt)
{
    const int64_t now = NowNs();
    // Waits at most 100 ms. A wakeAt of 0 becomes now + 100 ms, while now + 5 ms is kept. The
    // timer is armed at least 1 µs ahead. epoll_wait's 200 ms timeout is a further bound.
    if (wakeAt <= 0 || wakeAt > now + Ns(0.1))
        wakeAt = now + Ns(0.1);
    itimerspec when{};
    when.it_value.tv_sec = time_t(std::max<int64_t>(wakeAt, now + 1000) / 1000000000);
    when.it_value.tv_nsec = long(std::max<int64_t>(wakeAt, now + 1000) % 1000000000);
    timerfd_settime(FTimer, TFD_TIMER_ABSTIME, &when, nullptr);

    epoll_event events[512];
    const int n = epoll_wait(FEpoll, events, 512, 200);
    for (int i = 0; i < n; ++i) {
        const uint32_t key = events[i].data.u32;
        if (key == TimerKey) {
            uint64_t expirations = 0;
            // Reading the expiration count clears the timerfd's readiness.
            if (read(FTimer, &expirations, sizeof expirations) < 0) {
                // nothing to drain
            }
            continue;
        }
        TConn& conn = FConns[key];
        if (conn.Fd < 0)
            continue;
        // The write side is handled first, so a finished connect becomes LoggingIn before frames
        // read in the same wake-up. Fd is rechecked because OnWritable may have closed the socket.
        if (events[i].events & (EPOLLOUT | EPOLLERR | EPOLLHUP))
            OnWritable(conn);
        if (conn.Fd >= 0 && (events[i].events & (EPOLLIN | EPOLLERR | EPOLLHUP)))
            OnReadable(conn);
    }
    // Heartbeats and every reply queued in this batch leave together, in one flush per connection.
    Heartbeats(NowNs());
    FlushDirty();
}

// Opens clients in index order with at most window pending, stepping until each one ends as ready,
// refused or failed, or the deadline passes. Failed is count minus ready and refused, so clients
// still pending or never opened count as failed. Seconds ends at the last confirmed join, or at
// now if none joined.
TLoginResult TFanoutLoop::Login(uint16_t port, int count, int window, double limitSeconds)
{
    CloseAll();
    FConns.resize(size_t(count));
    FLoginPending = FLoginReady = FLoginRefused = FLoginFailed = 0;
    FFirstRefusal.clear();
    const int64_t start = NowNs();
    const int64_t deadline = start + Ns(limitSeconds);
    int next = 0;
    int64_t lastReport = start;
    while (FLoginReady + FLoginRefused + FLoginFailed < count && NowNs() < deadline) {
        while (next < count && FLoginPending < window)
            Open(port, next++);
        Step(0);
        if (NowNs() - lastReport > Ns(2)) {
            lastReport = NowNs();
            std::fprintf(stderr, "    … %d in the room, %d refused, %d failed\n", FLoginReady, FLoginRefused,
                         FLoginFailed);
        }
    }
    TLoginResult result;
    result.Ready = FLoginReady;
    result.Refused = FLoginRefused;
    result.Failed = count - FLoginReady - FLoginRefused;
    result.Seconds = double((FLoginReady ? FLastReady : NowNs()) - start) / 1e9;
    result.FirstRefusal = FFirstRefusal;
    return result;
}

void TFanoutLoop::Idle(double seconds, double quietSeconds)
{
    const int64_t start = NowNs();
    const int64_t deadline = start + Ns(seconds);
    // Resetting the arrival time makes the quiet period count from this call.
    FLastArrival = start;
    while (NowNs() < deadline) {
        if (quietSeconds > 0 && NowNs() - FLastArrival > Ns(quietSeconds))
            break;
        Step(0);
    }
}

// Writes "kvb <tag> <seq> <stamp> " and pads with letters chosen by position up to 64 characters.
// The message is queued on client 0, its stamp recorded, and it counts in flight until completed
// or given up.
void TFanoutLoop::SendMessage(int seq, int64_t stamp)
{
    char text[MessageLength + 1];
    int n = std::snprintf(text, sizeof text, "kvb %d %d %lld ", FRowTag, seq, static_cast<long long>(stamp));
    // Padding brings every message to the same 64 characters.
    for (size_t i = size_t(n); i < MessageLength; ++i)
        text[i] = char('a' + (i % 26));
    text[MessageLength] = 0;
    TConn& sender = FConns[0];
    FProtocol.AppendMessage(sender.Out, 0, std::string_view(text, MessageLength));
    MarkDirty(sender);
    FSendStamp[size_t(seq)] = stamp;
    ++FSent;
    ++FInFlight;
}

// Resets the per-row counters and bumps FRowTag so late deliveries from an earlier row become
// Stray. With InFlight > 0 it keeps that many messages outstanding; otherwise it sends at Rate. It
// ends when every sent message completes, when sending is over and no progress happened for
// GraceSeconds, or at LimitSeconds.
TRowResult TFanoutLoop::RunRow(const TRowPlan& plan)
{
    FRow = TRowResult();
    ++FRowTag;
    FRowClients = std::min<int>(plan.Clients, int(FConns.size()));
    FRowMessages = plan.Messages;
    FSent = FCompleted = FInFlight = 0;
    FSendStamp.assign(size_t(plan.Messages), 0);
    FDelivered.assign(size_t(plan.Messages), 0);
    FGivenUp.assign(size_t(plan.Messages), 0);
    FSeen.assign(size_t(FRowClients) * size_t(plan.Messages), 0);
    FLatency.clear();
    // Reserves the maximum possible number of samples: (clients - 1) * messages.
    FLatency.reserve(size_t(FRowClients - 1) * size_t(plan.Messages));
    for (TConn& conn : FConns)
        conn.LastSeq = -1;

    const double cpuStart = GeneratorCpu();
    const int64_t start = NowNs();
    const int64_t limit = start + Ns(plan.LimitSeconds);
    // A rate of 2000/s gives 500000 ns. A rate of 0 gives 0, so every message is due at once.
    const int64_t interval = plan.Rate > 0 ? int64_t(1e9 / plan.Rate) : 0;
    int oldest = 0; // first sequence that may still be in flight
    FInRow = true;
    FLastProgress = start;
    FLastDelivery = start;
    int64_t lastReport = start;

    while (true) {
        int64_t now = NowNs();
        const bool senderUp = FConns[0].Fd >= 0;
        int64_t wakeAt = 0;
        if (plan.InFlight > 0) {
            // Messages missing deliveries for too long stop holding the window; their
            // missing deliveries still count as lost unless they arrive in the grace period.
            while (oldest < FSent && (FDelivered[size_t(oldest)] >= FRowClients - 1 ||
                                      now - FSendStamp[size_t(oldest)] > Ns(plan.GiveUpSeconds))) {
                // A given-up message leaves FInFlight so the window can refill. Later deliveries
                // of it still count as received.
                if (FDelivered[size_t(oldest)] < FRowClients - 1 && !FGivenUp[size_t(oldest)]) {
                    FGivenUp[size_t(oldest)] = 1;
                    ++FRow.GivenUp;
                    --FInFlight;
                }
                ++oldest;
            }
            while (senderUp && FSent < plan.Messages && FInFlight < plan.InFlight) {
                SendMessage(FSent, now);
                FLastProgress = now;
            }
        } else {
            // Stamped with the planned time, so a late sender counts against latency
            // instead of hiding a backlog.
            while (senderUp && FSent < plan.Messages && start + FSent * interval <= now) {
                SendMessage(FSent, start + FSent * interval);
                FLastProgress = now;
            }
            // Step wakes when the next send is due instead of waiting up to 100 ms.
            if (FSent < plan.Messages)
                wakeAt = start + FSent * interval;
        }
        FlushDirty();

        // Once the sender has disconnected, nothing more can be sent, so the row counts as fully
        // sent.
        const bool allSent = FSent == plan.Messages || !senderUp;
        if (allSent && FCompleted == FSent)
            break;
        // FLastProgress moves on every send and every accepted delivery.
        if (allSent && now - FLastProgress > Ns(plan.GraceSeconds))
            break;
        if (now > limit) {
            FRow.HitLimit = true;
            break;
        }
        if (now - lastReport > Ns(5)) {
            lastReport = now;
            std::fprintf(stderr, "    … %d/%d sent, %ld deliveries\n", FSent, plan.Messages, FRow.Received);
        }
        Step(wakeAt);
    }
    FInRow = false;

    FRow.Sent = FSent;
    // Example: 100 sent with 50 clients gives 4900 expected deliveries.
    FRow.Expected = long(FSent) * long(FRowClients - 1);
    FRow.Lost = FRow.Expected - FRow.Received;
    // Time runs to the last accepted delivery, so the grace wait at the end does not lower the
    // rate.
    FRow.Seconds = double(FLastDelivery - start) / 1e9;
    FRow.DeliveriesPerSecond = FRow.Seconds > 0 ? double(FRow.Received) / FRow.Seconds : 0;
    FRow.P50Ms = Percentile(FLatency, 0.50);
    FRow.P99Ms = Percentile(FLatency, 0.99);
    FRow.MaxMs = FLatency.empty() ? 0 : double(*std::max_element(FLatency.begin(), FLatency.end())) / 1e6;
    FRow.GeneratorCpu = GeneratorCpu() - cpuStart;
    return FRow;
}
