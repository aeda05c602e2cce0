// What the load generator needs from a chat protocol: the bytes of each
// request and a cheap classification of each inbound frame.
#pragma once

#include <string>
#include <string_view>

enum class TFrameKind
{
    Other,
    LoggedIn, // login accepted: the join may be sent
    Refused,  // login or join refused; Text says why
    InRoom,   // this client's own join is confirmed
    Delivery, // a room message; Text is the message text
    History,  // replayed room history: never a delivery
    Ping,     // the server wants an answer (Text is the token)
    Note      // worth a line on stderr (Text)
};

struct TFrame
{
    TFrameKind Kind = TFrameKind::Other;
    std::string_view Text;
};

class TFanoutProtocol
{
public:
    virtual ~TFanoutProtocol() = default;

    virtual const char* Name() const = 0;
    // Frames end with this byte ('\n' for IRC, 0 for ours).
    virtual char Delimiter() const = 0;
    virtual void AppendLogin(std::string& out, int index) const = 0;
    virtual void AppendJoin(std::string& out, int index) const = 0;
    virtual void AppendMessage(std::string& out, int index, std::string_view text) const = 0;
    virtual void AppendPong(std::string& out, std::string_view token) const = 0;
    // 0 when the protocol needs no client heartbeat.
    virtual double HeartbeatSeconds() const = 0;
    virtual void AppendHeartbeat(std::string& out, int index) const = 0;
    virtual TFrame Classify(std::string_view frame, int index) const = 0;

    // Client names are b0001 … so both servers see the same ids.
    static std::string UserId(int index);
};
