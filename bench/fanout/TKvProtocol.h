// Our chat protocol: one JSON envelope per packet, 0-terminated. The
// generator's texts are ASCII, which GBK leaves unchanged, so no codec is needed.
#pragma once

#include "TFanoutProtocol.h"

class TKvProtocol : public TFanoutProtocol
{
public:
    TKvProtocol(std::string password, int roomId);

    const char* Name() const override { return "kestrovan"; }
    char Delimiter() const override { return '\0'; }
    void AppendLogin(std::string& out, int index) const override;
    void AppendJoin(std::string& out, int index) const override;
    void AppendMessage(std::string& out, int index, std::string_view text) const override;
    void AppendPong(std::string&, std::string_view) const override {}
    double HeartbeatSeconds() const override { return 6; }
    void AppendHeartbeat(std::string& out, int index) const override;
    TFrame Classify(std::string_view frame, int index) const override;

private:
    static void AppendPacket(std::string& out, int code, const std::string& inner);

    std::string FPassword;
    int FRoomId;
};
