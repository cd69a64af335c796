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
    Layout, // not CRC, length, quoted id token, sequence, R/L fields, account and "["
    Length, // the length field does not count the message
    Crc,    // the CRC field does not match the message
};

// How a sender framed its message where it parts from the standard's layout.
// Panels that do so read the answer the same way, so it is framed alike.
struct Dc09Framing {
    bool binaryCrc = false;     // the CRC as two bytes, high byte first, not four hex digits
    bool decimalLength = false; // the length in decimal digits, not hex
    bool countsCr = false;      // CRC and length take in the CR that ends the message

    bool operator==(const Dc09Framing&) const = default;
};

// The clear part of a DC-09 message:
//   crc(4 hex) length(4 hex) "id" sequence [Rreceiver] [Lprefix] [#account] [ ...
// Fields are kept as received, so that an answer can echo them exactly.
struct Dc09Header {
    std::string token;                   // the id token without quotes and "*": "SIA-DCS", "ADM-CID", "NULL", ...
    bool encrypted = false;              // the token began with "*"
    std::string sequence;                // four decimal digits
    std::optional<std::string> receiver; // the hex digits after R, when there is an R field (maybe none)
    std::optional<std::string> prefix;   // the hex digits after L, when there is an L field (maybe none)
    std::optional<std::string> account;  // the letters and digits after #; some panels name it in the data only
    std::string body;                    // everything after the "[" that opens the data: clear text, or hex when encrypted
    Dc09Framing framing;
};

struct Dc09Parse {
    Dc09Fault fault = Dc09Fault::Layout;
    Dc09Header header;
};

// Reads one frame (the bytes between LF and CR). Besides the standard's
// layout it takes what real panels send when the CRC vouches for the rest:
// the CRC as two binary bytes, the length in decimal digits, CRC and length
// that count the closing CR, an empty L field, no account before "[", and an
// account of letters and digits.
Dc09Parse parseDc09Frame(std::string_view frame);

// Whether bytes begin as a message does (a quote where the id token starts
// after the CRC and length fields): a sender that writes a message without
// LF and CR is taken at its word only then.
bool startsLikeDc09Message(std::string_view bytes);

// Whether the length field of bytes that begin as a message counts them (in
// any of the forms parseDc09Frame takes): a cheap look before a parse.
bool lengthFieldCounts(std::string_view frame);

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

// The clear body of an encrypted message, in the form parseDc09Content
// takes: the pad goes, and with it the "|" that ends it (a message without
// data, as a link test, may go from its pad straight to "]"). The pad is
// what senders write: 1 to 16 bytes, none of them "|", "[" or "]" (or 17
// bytes from 0x14 to 0x7D, as one dialler pads where 1 would do). Anything
// else is no message: a wrong key shows there, and so does a block put
// before a recorded message to pass for its pad.
std::optional<std::string_view> unpaddedBody(std::string_view decrypted);

// LF, CRC, length, message, CR, framed as `framing` says.
std::string frameDc09Message(std::string_view message, const Dc09Framing& framing = {});

// The fields of an answer from the sequence to the account, as they came:
// sequence, R field, L field, "#" account.
std::string dc09Addressing(const Dc09Header& header);

// "ACK" or "DUH" with the message's addressing and an empty data block,
// framed as the message was.
std::string dc09Reply(std::string_view token, const Dc09Header& header);

// The NAK: fixed fields and the receiver's own time, so that a sender whose
// clock is off can set it.
std::string dc09Nak(std::int64_t nowUtc, const Dc09Framing& framing = {});

// The encrypted ACK: "*ACK", the addressing, "[" and the cipher text in hex.
// The clear text is pad + dc09AckClearText(now), the pad as long as
// dc09PadLength says.
std::string dc09EncryptedAck(const Dc09Header& header, std::string_view cipherText);
std::string dc09AckClearText(std::int64_t nowUtc);

// How many pad bytes make `length` clear bytes a whole number of AES blocks
// (1 to 16: there is always a pad).
std::size_t dc09PadLength(std::size_t length);

} // namespace dravnik::receivers
