#include "sim/replies.h"

#include "sim/byte_text.h"

#include <array>
#include <utility>

namespace dravnik::sim {

namespace {

constexpr char kAck = '\x06';
constexpr char kCommandLead = '\x07';

// Second bytes of the nine one-shot commands.
constexpr std::array<std::pair<unsigned char, const char*>, 9> kCommands = {{
    {0x00, "poll"},
    {0xA1, "arm"},
    {0xA2, "disarm"},
    {0xA5, "debt"},
    {0xA6, "settlement"},
    {0xA3, "block"},
    {0xA4, "unblock"},
    {0xA7, "virtual output 1 on"},
    {0xA8, "virtual output 1 off"},
}};

const char* commandName(unsigned char second)
{
    for (const auto& [code, name] : kCommands) {
        if (code == second) {
            return name;
        }
    }
    return nullptr;
}

// The id token of a DC-09 answer: the text between its first two quotes.
std::string dc09Token(const std::string& frame)
{
    const std::size_t open = frame.find('"');
    const std::size_t close = open == std::string::npos ? open : frame.find('"', open + 1);
    return close == std::string::npos ? std::string{} : frame.substr(open + 1, close - open - 1);
}

Reply takeFront(std::string& buffer, std::size_t length, ReplyKind kind)
{
    Reply reply{kind, buffer.substr(0, length)};
    buffer.erase(0, length);
    return reply;
}

} // namespace

std::optional<Reply> takeReply(Wire wire, std::string& buffer)
{
    switch (wire) {
    case Wire::Udp:
        if (buffer.empty()) {
            return std::nullopt;
        }
        return takeFront(buffer, buffer.size(), buffer == "OK" ? ReplyKind::Ack : ReplyKind::Unexpected);
    case Wire::Serial: {
        const std::size_t ack = buffer.find(kAck);
        if (ack == std::string::npos) {
            buffer.clear();
            return std::nullopt;
        }
        buffer.erase(0, ack);
        return takeFront(buffer, 1, ReplyKind::Ack);
    }
    case Wire::Dc09: {
        const std::size_t start = buffer.find('\n');
        const std::size_t end = start == std::string::npos ? start : buffer.find('\r', start);
        if (end == std::string::npos) {
            return std::nullopt;
        }
        buffer.erase(0, start);
        Reply reply = takeFront(buffer, end - start + 1, ReplyKind::Unexpected);
        if (dc09Token(reply.bytes) == "ACK" || dc09Token(reply.bytes) == "*ACK") {
            reply.kind = ReplyKind::Ack;
        }
        return reply;
    }
    case Wire::Tcp:
        if (buffer.empty()) {
            return std::nullopt;
        }
        if (buffer[0] == kAck) {
            return takeFront(buffer, 1, ReplyKind::Ack);
        }
        if (buffer[0] != kCommandLead) {
            return takeFront(buffer, 1, ReplyKind::Unexpected);
        }
        if (buffer.size() < 2) {
            return std::nullopt;
        }
        return takeFront(buffer, 2, commandName(static_cast<unsigned char>(buffer[1])) ? ReplyKind::Command : ReplyKind::Unexpected);
    }
    return std::nullopt;
}

std::string describeReply(const Reply& reply)
{
    if (!reply.bytes.empty() && reply.bytes.front() == '\n') {
        const std::string token = dc09Token(reply.bytes);
        return (token.empty() ? std::string("unexpected") : token) + " (" + printable(reply.bytes) + ")";
    }
    const std::string hex = " (" + hexBytes(reply.bytes) + ")";
    switch (reply.kind) {
    case ReplyKind::Ack: return reply.bytes == "OK" ? std::string("OK") : "ACK" + hex;
    case ReplyKind::Command: return commandName(static_cast<unsigned char>(reply.bytes[1])) + hex;
    case ReplyKind::Unexpected: break;
    }
    return "unexpected" + hex;
}

} // namespace dravnik::sim
