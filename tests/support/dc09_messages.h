#pragma once

// For tests that link dravnik_receivers: DC-09 messages as a communicator
// frames them, built with the console's own codec.
#include "receivers/dc09/aes_cbc.h"
#include "receivers/dc09/message.h"
#include "receivers/dc09/timestamp.h"
#include "receivers/hex_text.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace dravnik::testing {

struct Dc09Send {
    std::string_view fields = "L0";       // between the sequence and "#": R and L fields
    std::optional<std::int64_t> stamp;    // UTC seconds; none: no time stamp
    const std::string* key = nullptr;     // encrypted when given
    std::optional<char> pad;              // a fixed pad byte; none: random, as senders do
};

// A whole message, LF to CR: `data` in the first block, then the stamp.
inline std::string dc09Message(std::string_view token, std::string_view sequence, std::string_view account,
                               std::string_view data, const Dc09Send& how = {})
{
    std::string body = std::string(data) + "]";
    if (how.stamp) {
        body += receivers::formatDc09Timestamp(*how.stamp);
    }
    std::string message = std::string("\"") + (how.key ? "*" : "") + std::string(token) + "\"" +
                          std::string(sequence) + std::string(how.fields) + "#" + std::string(account) + "[";
    if (how.key) {
        const std::string clear = "|" + body;
        const std::size_t padLength = receivers::dc09PadLength(clear.size());
        const std::string pad = how.pad ? std::string(padLength, *how.pad) : receivers::randomPad(padLength);
        message += receivers::toHex(receivers::aesCbcEncrypt(*how.key, pad + clear));
    } else {
        message += body;
    }
    return receivers::frameDc09Message(message);
}

} // namespace dravnik::testing
