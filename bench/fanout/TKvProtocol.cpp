/*
 * Encodes benchmark client requests as a JSON envelope whose "data" member is a string holding an
 * escaped inner JSON object. Each Append method builds the inner object and hands it to
 * AppendPacket, which escapes it, closes the envelope and ends the packet with the NUL byte that
 * Delimiter names. Classify does not parse JSON. It reads the protocol number after the envelope's
 * key, then searches for escaped keys inside the data string. From these it decides whether a
 * packet is a login result, a join confirmation, a live or history message, or something to
 * ignore.
 */
#include "TKvProtocol.h"

#include <cstdlib>

namespace {

// Members of the inner object appear inside the envelope's "data" string,
// where their quotes are escaped.
constexpr std::string_view ProtocolKey = "\"protocol\":";
constexpr std::string_view ErrorIdKey = "\\\"errorid\\\":";
constexpr std::string_view OkTrue = "\\\"ok\\\":true";
constexpr std::string_view HistoryTrue = "\\\"Ishistory\\\":true";
constexpr std::string_view ContentKey = "\\\"content\\\":\\\"";
constexpr std::string_view Quote = "\\\"";

// Reads an optional '-' and then decimal digits starting at offset at, stopping at the first
// non-digit. "-12," gives -12, and no digits at all gives 0.
long ReadInt(std::string_view text, size_t at)
{
    long value = 0;
    bool negative = false;
    if (at < text.size() && text[at] == '-') {
        negative = true;
        ++at;
    }
    while (at < text.size() && text[at] >= '0' && text[at] <= '9')
        value = value * 10 + (text[at++] - '0');
    return negative ? -value : value;
}

} // namespace

TKvProtocol::TKvProtocol(std::string password, int roomId) : FPassword(std::move(password)), FRoomId(roomId)
{}

// Inside the data string, quotes and backslashes get a backslash prefix and '/' is written as \/.
// So {"a":"x/y"} becomes {\"a\":\"x\/y\"}. The trailing '\0' terminates the packet on the wire.
void TKvProtocol::AppendPacket(std::string& out, int code, const std::string& inner)
{
    out += "{\"protocol\":";
    out += std::to_string(code);
    out += ",\"data\":\"";
    for (const char c : inner) {
        if (c == '"' || c == '\\')
            out += '\\';
        else if (c == '/') {
            out += "\\/";
            continue;
        }
        out += c;
    }
    out += "\",\"version\":50}";
    out += '\0';
}

void TKvProtocol::AppendLogin(std::string& out, int index) const
{
    AppendPacket(out, 10018, "{\"userid\":\"" + UserId(index) + "\",\"userpwd\":\"" + FPassword + "\"}");
}

void TKvProtocol::AppendJoin(std::string& out, int index) const
{
    const std::string id = UserId(index);
    AppendPacket(out, 10005,
                 "{\"userid\":\"" + id + "\",\"username\":\"" + id + "\",\"userpwd\":\"" + FPassword +
                     "\",\"usertype\":1,\"deptid\":\"0001\",\"sex\":1,\"roomid\":" + std::to_string(FRoomId) +
                     ",\"roompwd\":\"\",\"createuser\":\"\",\"belong\":\"\",\"assistantlist\":\"\"}");
}

void TKvProtocol::AppendMessage(std::string& out, int index, std::string_view text) const
{
    const std::string id = UserId(index);
    AppendPacket(
        out, 10006,
        "{\"deptid\":\"0001\",\"roomid\":" + std::to_string(FRoomId) +
            ",\"fromusertype\":1,\"fromuseribteach\":false,\"fromuser\":\"" + id + "\",\"fromnickname\":\"" +
            id + "\",\"tousertype\":0,\"touser\":\"\",\"content\":\"" + std::string(text) +
            "\",\"font\":\"\",\"isalone\":false,\"imgdata\":\"\",\"kuaixun\":\"\",\"goodstype\":\"\"}");
}

void TKvProtocol::AppendHeartbeat(std::string& out, int index) const
{
    AppendPacket(out, 10000,
                 "{\"deptid\":\"0001\",\"userid\":\"" + UserId(index) +
                     "\",\"datetime\":\"2026-12-15 10:00:00\"}");
}

TFrame TKvProtocol::Classify(std::string_view packet, int index) const
{
    // A packet with no protocol key is kept as a note, cut to its first 200 characters.
    const size_t key = packet.find(ProtocolKey);
    if (key == std::string_view::npos)
        return {TFrameKind::Note, packet.substr(0, 200)};
    const long code = ReadInt(packet, key + ProtocolKey.size());
    switch (code) {
    case 10006: {
        // A message flagged as history is reported as History before its content is looked at, so
        // it is never counted as a Delivery.
        if (packet.find(HistoryTrue) != std::string_view::npos)
            return {TFrameKind::History, {}};
        const size_t at = packet.find(ContentKey);
        if (at == std::string_view::npos)
            return {TFrameKind::Delivery, {}};
        const size_t start = at + ContentKey.size();
        // The content runs to the next escaped quote. With no closing quote the text is empty
        // rather than the rest of the packet.
        const size_t end = packet.find(Quote, start);
        return {TFrameKind::Delivery, packet.substr(start, end == std::string_view::npos ? 0 : end - start)};
    }
    case 10018: {
        const size_t at = packet.find(ErrorIdKey);
        // Login counts as success only when the errorid key is present and its value reads 0. A
        // missing key or any other value is a refusal.
        if (at != std::string_view::npos && ReadInt(packet, at + ErrorIdKey.size()) == 0)
            return {TFrameKind::LoggedIn, {}};
        return {TFrameKind::Refused, packet.substr(0, 200)};
    }
    case 10005: {
        // Every member hears of every join; only our own confirmation counts.
        // A refusal goes to the joiner alone.
        if (packet.find(OkTrue) == std::string_view::npos)
            return {TFrameKind::Refused, packet.substr(0, 200)};
        // The joiner's own id, with escaped quotes as it appears in the data string, must be in
        // the confirmation. An ok join of another member gives an empty frame.
        const std::string self = "\\\"userid\\\":\\\"" + UserId(index) + "\\\"";
        if (packet.find(self) == std::string_view::npos)
            return {};
        return {TFrameKind::InRoom, {}};
    }
    default:
        return {};
    }
}
