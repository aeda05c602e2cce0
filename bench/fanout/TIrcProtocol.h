// IRC client side against ngIRCd: NICK/USER, JOIN, PRIVMSG to one channel.
#pragma once

#include "TFanoutProtocol.h"

class TIrcProtocol : public TFanoutProtocol
{
public:
    // operName/operPassword empty: client 0 stays an ordinary, throttled user.
    TIrcProtocol(std::string operName, std::string operPassword);

    const char* Name() const override { return "ngIRCd"; }
    char Delimiter() const override { return '\n'; }
    void AppendLogin(std::string& out, int index) const override;
    void AppendJoin(std::string& out, int index) const override;
    void AppendMessage(std::string& out, int index, std::string_view text) const override;
    void AppendPong(std::string& out, std::string_view token) const override;
    double HeartbeatSeconds() const override { return 0; }
    void AppendHeartbeat(std::string&, int) const override {}
    TFrame Classify(std::string_view frame, int index) const override;

private:
    std::string FOperName;
    std::string FOperPassword;
};
