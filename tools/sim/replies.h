#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::sim {

// How the console answers differs per input.
enum class Wire {
    Tcp,    // 0x06, or a command's two bytes 0x07 xx, on the stream
    Udp,    // one datagram "OK"
    Serial, // 0x06 on the stream; other bytes (the "1" written when the
            // console opens its port) mean nothing to a receiver
    Dc09,   // a DC-09 answer, LF to CR: ACK (or *ACK), NAK or DUH
};

enum class ReplyKind { Ack, Command, Unexpected };

struct Reply {
    ReplyKind kind = ReplyKind::Unexpected;
    std::string bytes;
};

// Takes the first whole reply off the front of what has arrived; nullopt
// while more bytes are needed. A UDP buffer holds exactly one datagram.
std::optional<Reply> takeReply(Wire wire, std::string& buffer);

// "ACK", a command's name ("poll", "arm", ...), or "unexpected" for bytes
// the console never sends, each followed by the bytes in hex.
std::string describeReply(const Reply& reply);

} // namespace dravnik::sim
