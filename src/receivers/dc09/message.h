#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::receivers {

// Why a frame is no message to act on.
enum class Dc09Fault {
    None,
    Layout, // not CRC, length, quoted id token, sequence, L/R fields, account and "["
    Length, // the length field does not count the message
    Crc,    // the CRC field does not match the message
};

// The clear part of a DC-09 message:
//   crc(4 hex) length(4 hex) "id" sequence [Rreceiver] Lprefix #account [ ...
// Fields are kept as received, so that an answer can echo them exactly.
struct Dc09Header {
    std::string token;                   // the id token without quotes and "*": "SIA-DCS", "ADM-CID", "NULL", ...
    bool encrypted = false;              // the token began with "*"
    std::string sequence;                // four decimal digits
    std::optional<std::string> receiver; // the hex digits after R, when there is an R field
    std::optional<std::string> prefix;   // the hex digits after L, when there is an L field
    std::string account;                 // the hex digits after #
    std::string body;                    // everything after the "[" that opens the data: clear text, or hex when encrypted
};

struct Dc09Parse {
    Dc09Fault fault = Dc09Fault::Layout;
    Dc09Header header;
};

// Reads one frame (the bytes between LF and CR).
Dc09Parse parseDc09Frame(std::string_view frame);

// The data of a message after the "[" that opens it:
//   data ] [extended] ... [_timestamp]
struct Dc09Content {
    std::optional<std::string> account; // "#account|" at the start of the data
    std::string data;                   // the rest of the first block
    std::vector<std::string> extended;  // further blocks, without brackets
    std::optional<std::int64_t> timestamp;
};

// nullopt when the body is not laid out so (no "]", text after the blocks
// that is no time stamp, a time stamp that names no time).
std::optional<Dc09Content> parseDc09Content(std::string_view body);

// The clear body of an encrypted message: the decrypted bytes lose their pad,
// everything up to and including the first "|". nullopt without a "|".
std::optional<std::string_view> unpaddedBody(std::string_view decrypted);

// LF, CRC, length, message, CR.
std::string frameDc09Message(std::string_view message);

// The fields of an answer from the sequence to the account, as they came:
// sequence, R field, L field, "#" account.
std::string dc09Addressing(const Dc09Header& header);

// "ACK" or "DUH" with the message's addressing and an empty data block.
std::string dc09Reply(std::string_view token, const Dc09Header& header);

// The NAK: fixed fields and the receiver's own time, so that a sender whose
// clock is off can set it.
std::string dc09Nak(std::int64_t nowUtc);

// The encrypted ACK: "*ACK", the addressing, "[" and the cipher text in hex.
// The clear text is pad + dc09AckClearText(now), the pad as long as
// dc09PadLength says.
std::string dc09EncryptedAck(const Dc09Header& header, std::string_view cipherText);
std::string dc09AckClearText(std::int64_t nowUtc);

// How many pad bytes make `length` clear bytes a whole number of AES blocks
// (1 to 16: there is always a pad).
std::size_t dc09PadLength(std::size_t length);

} // namespace dravnik::receivers
