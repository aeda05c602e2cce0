/*
 * Builds the IRC lines each benchmark client sends and sorts each received line into a frame kind.
 * The Append methods add CRLF-terminated commands to the caller's buffer, so several commands can
 * go out in one write. Classify takes one line split on '\n', drops a trailing '\r' and maps its
 * command word to a kind. Anything the benchmark ignores gets an empty frame.
 */
#include "TIrcProtocol.h"

TIrcProtocol::TIrcProtocol(std::string operName, std::string operPassword)
    : FOperName(std::move(operName)), FOperPassword(std::move(operPassword))
{}

void TIrcProtocol::AppendLogin(std::string& out, int index) const
{
    const std::string id = UserId(index);
    // NICK and USER go out together, and the id from UserId serves as nickname, user name and real
    // name.
    out += "NICK " + id + "\r\nUSER " + id + " 0 * :" + id + "\r\n";
}

void TIrcProtocol::AppendJoin(std::string& out, int index) const
{
    // Only the sender needs relief from ngIRCd's per-user flood limits; user
    // mode F (operators only) lifts them.
    if (index == 0 && !FOperName.empty())
        out += "OPER " + FOperName + " " + FOperPassword + "\r\nMODE " + UserId(index) + " +F\r\n";
    out += "JOIN #room\r\n";
}

void TIrcProtocol::AppendMessage(std::string& out, int, std::string_view text) const
{
    out += "PRIVMSG #room :";
    out += text;
    out += "\r\n";
}

void TIrcProtocol::AppendPong(std::string& out, std::string_view token) const
{
    out += "PONG ";
    out += token;
    out += "\r\n";
}

TFrame TIrcProtocol::Classify(std::string_view line, int) const
{
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    // The token is everything after the five characters "PING ", and AppendPong echoes it back.
    if (line.rfind("PING ", 0) == 0)
        return {TFrameKind::Ping, line.substr(5)};
    if (line.rfind("ERROR", 0) == 0)
        return {TFrameKind::Note, line};
    // Every other line must carry a ':' prefix. The command is the word between the first and
    // second spaces: ":a!b@c PRIVMSG #room :hi" gives PRIVMSG, and its text after " :" is "hi".
    if (line.empty() || line[0] != ':')
        return {};
    const size_t sp1 = line.find(' ');
    if (sp1 == std::string_view::npos)
        return {};
    const size_t sp2 = line.find(' ', sp1 + 1);
    const std::string_view command =
        line.substr(sp1 + 1, sp2 == std::string_view::npos ? sp2 : sp2 - sp1 - 1);
    if (command == "PRIVMSG") {
        const size_t colon = line.find(" :", sp2);
        return {TFrameKind::Delivery,
                colon == std::string_view::npos ? std::string_view() : line.substr(colon + 2)};
    }
    if (command == "001")
        return {TFrameKind::LoggedIn, {}};
    if (command == "366")
        return {TFrameKind::InRoom, {}};
    if (command == "381" || command == "MODE")
        return {TFrameKind::Note, line};
    // Only these four three-digit 4xx/5xx numerics are refusals. The rest, like 381 and MODE
    // replies, are kept as notes with the whole line.
    if (command.size() == 3 && (command[0] == '4' || command[0] == '5'))
        return {command == "433" || command == "432" || command == "471" || command == "405"
                    ? TFrameKind::Refused
                    : TFrameKind::Note,
                line};
    return {};
}
