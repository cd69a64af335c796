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
    const std::string hex = " (" + hexBytes(reply.bytes) + ")";
    switch (reply.kind) {
    case ReplyKind::Ack: return reply.bytes == "OK" ? std::string("OK") : "ACK" + hex;
    case ReplyKind::Command: return commandName(static_cast<unsigned char>(reply.bytes[1])) + hex;
    case ReplyKind::Unexpected: break;
    }
    return "unexpected" + hex;
}

} // namespace dravnik::sim
