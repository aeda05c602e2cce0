// One thread, one epoll set: N client connections to the server under test,
// their logins, and the timed rows of room messages.
#pragma once

#include "TFanoutProtocol.h"

#include <cstdint>
#include <string>
#include <vector>

struct TRowPlan
{
    int Clients = 0;
    int Messages = 0;
    int InFlight = 0; // saturated when > 0
    double Rate = 0;  // messages/s when InFlight == 0
    double GraceSeconds = 3;
    double GiveUpSeconds = 5; // a message missing deliveries this long leaves the window
    double LimitSeconds = 60; // hard stop of the row
};

struct TRowResult
{
    int Sent = 0;
    long Expected = 0;
    long Received = 0;
    long Lost = 0;
    long Duplicates = 0;
    long OutOfOrder = 0;
    long Stray = 0;   // deliveries of an earlier row
    long History = 0; // replayed history frames (not deliveries)
    int GivenUp = 0;
    int Disconnected = 0;
    bool HitLimit = false;
    double Seconds = 0;
    double DeliveriesPerSecond = 0;
    double P50Ms = 0;
    double P99Ms = 0;
    double MaxMs = 0;
    double ServerCpu = 0;
    double GeneratorCpu = 0;
};

struct TLoginResult
{
    int Ready = 0;
    int Refused = 0;
    int Failed = 0;
    double Seconds = 0;
    std::string FirstRefusal;
};

class TFanoutLoop
{
public:
    explicit TFanoutLoop(const TFanoutProtocol& protocol);
    TFanoutLoop(const TFanoutLoop&) = delete;
    TFanoutLoop& operator=(const TFanoutLoop&) = delete;
    ~TFanoutLoop();

    // Connects clients 0..count-1; at most `window` are between connect and
    // confirmed join at any time.
    TLoginResult Login(uint16_t port, int count, int window, double limitSeconds);
    // Serves heartbeats and pings; stops early once nothing arrived for quietSeconds (if > 0).
    void Idle(double seconds, double quietSeconds = 0);
    TRowResult RunRow(const TRowPlan& plan);
    void CloseAll();
    int InRoom() const;

private:
    enum class TState
    {
        Closed,
        Connecting,
        LoggingIn,
        Joining,
        InRoom
    };

    struct TConn
    {
        int Fd = -1;
        int Index = 0;
        TState State = TState::Closed;
        bool PollOut = false;
        bool Dirty = false;
        int LastSeq = -1;
        int64_t NextHeartbeat = 0;
        size_t OutPos = 0;
        std::string In;
        std::string Out;
    };

    void Open(uint16_t port, int index);
    void Close(TConn& conn, const char* why);
    // Waits for activity or until wakeAt (steady ns, 0: at most 100 ms) and handles it.
    void Step(int64_t wakeAt);
    void OnReadable(TConn& conn);
    void OnWritable(TConn& conn);
    void OnFrame(TConn& conn, std::string_view frame, int64_t now);
    void OnDelivery(TConn& conn, std::string_view text, int64_t now);
    void MarkDirty(TConn& conn);
    void FlushDirty();
    void Flush(TConn& conn);
    void Heartbeats(int64_t now);
    void SendMessage(int seq, int64_t stamp);
    void Note(const std::string& text);

    const TFanoutProtocol& FProtocol;
    int FEpoll = -1;
    int FTimer = -1;
    std::vector<TConn> FConns;
    std::vector<int> FDirty;
    std::vector<char> FReadBuffer;
    int64_t FLastArrival = 0;
    int64_t FNextHeartbeatScan = 0;
    int FNotes = 0;

    // Login phase
    int FLoginPending = 0;
    int FLoginReady = 0;
    int FLoginRefused = 0;
    int FLoginFailed = 0;
    int64_t FLastReady = 0;
    std::string FFirstRefusal;

    // Row phase
    bool FInRow = false;
    int FRowTag = 0;
    int FRowClients = 0;
    int FRowMessages = 0;
    int FSent = 0;
    int FCompleted = 0;
    int FInFlight = 0;
    std::vector<int64_t> FSendStamp;
    std::vector<int> FDelivered;
    std::vector<uint8_t> FGivenUp;
    std::vector<uint8_t> FSeen;
    std::vector<int64_t> FLatency;
    TRowResult FRow;
    int64_t FLastProgress = 0;
    int64_t FLastDelivery = 0;
};
