#include "receivers/dc09/message.h"

#include "receivers/dc09/crc.h"
#include "receivers/dc09/timestamp.h"
#include "receivers/hex_text.h"

#include <algorithm>
#include <cstdio>

namespace dravnik::receivers {
namespace {

constexpr std::size_t kAddressDigits = 6;
constexpr std::size_t kMinAccount = 3;
constexpr std::size_t kMaxAccount = 16;
constexpr std::size_t kLengthDigits = 4;
constexpr std::size_t kMaxPad = 16;
// dc09_spt pads with 2 to 17 bytes from 0x14 to 0x7D (17 where the standard has 1).
constexpr std::size_t kLongPad = 17;
constexpr unsigned char kLongPadFirst = 0x14;
constexpr unsigned char kLongPadLast = 0x7D;

bool isDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool isAccountCharacter(char c)
{
    return isDecimalDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The run of accepted characters at the front of `text`, at most `limit` long.
std::string_view frontRun(std::string_view text, std::size_t limit, bool (*accept)(char))
{
    std::size_t n = 0;
    while (n < text.size() && n < limit && accept(text[n])) {
        ++n;
    }
    return text.substr(0, n);
}

// The value of four digits of the base (16 or 10), or nullopt.
std::optional<unsigned> fourDigitValue(std::string_view digits, unsigned base)
{
    if (digits.size() != kLengthDigits) {
        return std::nullopt;
    }
    unsigned value = 0;
    for (const char c : digits) {
        const int digit = base == 16 ? hexDigitValue(c) : isDecimalDigit(c) ? c - '0' : -1;
        if (digit < 0) {
            return std::nullopt;
        }
        value = value * base + static_cast<unsigned>(digit);
    }
    return value;
}

std::string fourDigits(unsigned value, const char* format)
{
    char text[16];
    std::snprintf(text, sizeof text, format, value & 0xFFFFU);
    return text;
}

// An optional field: a letter and up to 6 hex digits, kept as they came
// (some panels send the letter alone).
void takeField(std::string_view& rest, char letter, std::optional<std::string>& field)
{
    if (rest.empty() || rest.front() != letter) {
        return;
    }
    const std::string_view digits = frontRun(rest.substr(1), kAddressDigits, isHexDigit);
    field = std::string(digits);
    rest.remove_prefix(1 + digits.size());
}

// Checks length and CRC of the message after the CRC and length fields and
// notes the framing they show.
Dc09Fault checkFrame(std::uint16_t crc, std::string_view lengthField, std::string_view message, Dc09Framing& framing)
{
    const std::optional<unsigned> hex = fourDigitValue(lengthField, 16);
    const std::optional<unsigned> decimal = fourDigitValue(lengthField, 10);
    if (!hex && !decimal) {
        return Dc09Fault::Layout;
    }
    const std::size_t size = message.size();
    if (hex == size || decimal == size) {
        framing.decimalLength = hex != size;
        return crc == dc09Crc(message) ? Dc09Fault::None : Dc09Fault::Crc;
    }
    if (hex == size + 1) {
        framing.countsCr = true;
        return crc == dc09Crc("\r", dc09Crc(message)) ? Dc09Fault::None : Dc09Fault::Crc;
    }
    return Dc09Fault::Length;
}

} // namespace

bool startsLikeDc09Message(std::string_view bytes)
{
    return (bytes.size() > 8 && bytes[8] == '"') || (bytes.size() > 6 && bytes[6] == '"');
}

bool lengthFieldCounts(std::string_view frame)
{
    for (const std::size_t crcSize : {std::size_t{4}, std::size_t{2}}) {
        if (frame.size() <= crcSize + kLengthDigits || frame[crcSize + kLengthDigits] != '"') {
            continue;
        }
        const std::string_view field = frame.substr(crcSize, kLengthDigits);
        const std::size_t size = frame.size() - crcSize - kLengthDigits;
        const std::optional<unsigned> hex = fourDigitValue(field, 16);
        if (hex == size || hex == size + 1 || fourDigitValue(field, 10) == size) {
            return true;
        }
    }
    return false;
}

Dc09Parse parseDc09Frame(std::string_view frame)
{
    Dc09Parse result;
    Dc09Header& header = result.header;
    // Where the id token's quote stands tells four hex digits of CRC from two bytes.
    std::size_t crcSize = 4;
    std::optional<unsigned> crc;
    if (frame.size() > 8 && frame[8] == '"') {
        crc = fourDigitValue(frame.substr(0, 4), 16);
    }
    if (!crc && frame.size() > 6 && frame[6] == '"') {
        crcSize = 2;
        crc = static_cast<unsigned>(static_cast<unsigned char>(frame[0])) << 8 | static_cast<unsigned char>(frame[1]);
        header.framing.binaryCrc = true;
    }
    if (!crc) {
        return result;
    }
    const std::string_view message = frame.substr(crcSize + kLengthDigits);
    const Dc09Fault fault =
        checkFrame(static_cast<std::uint16_t>(*crc), frame.substr(crcSize, kLengthDigits), message, header.framing);
    if (fault != Dc09Fault::None) {
        result.fault = fault;
        return result;
    }

    std::string_view rest = message.substr(1);
    const std::size_t quote = rest.find('"');
    if (quote == std::string_view::npos || quote == 0) {
        return result;
    }
    std::string_view token = rest.substr(0, quote);
    rest.remove_prefix(quote + 1);
    if (token.front() == '*') {
        header.encrypted = true;
        token.remove_prefix(1);
    }
    header.token = std::string(token);

    if (rest.size() < 4 || rest.substr(0, 4).find_first_not_of("0123456789") != std::string_view::npos) {
        return result;
    }
    header.sequence = std::string(rest.substr(0, 4));
    rest.remove_prefix(4);

    takeField(rest, 'R', header.receiver);
    takeField(rest, 'L', header.prefix);
    if (!rest.empty() && rest.front() == '#') {
        const std::string_view account = frontRun(rest.substr(1), kMaxAccount + 1, isAccountCharacter);
        if (!account.empty() && (account.size() < kMinAccount || account.size() > kMaxAccount)) {
            return result;
        }
        if (!account.empty()) {
            header.account = std::string(account);
        }
        rest.remove_prefix(1 + account.size());
    }
    if (rest.empty() || rest.front() != '[') {
        return result;
    }
    header.body = std::string(rest.substr(1));
    result.fault = Dc09Fault::None;
    return result;
}

std::optional<Dc09Content> parseDc09Content(std::string_view body)
{
    Dc09Content content;
    std::size_t close = body.find(']');
    if (close == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view data = body.substr(0, close);
    body.remove_prefix(close + 1);
    if (!data.empty() && data.front() == '#') {
        const std::size_t bar = data.find('|');
        if (bar == std::string_view::npos) {
            return std::nullopt;
        }
        content.account = std::string(data.substr(1, bar - 1));
        data.remove_prefix(bar + 1);
    } else if (!data.empty() && data.front() == '|') {
        data.remove_prefix(1);
    }
    content.data = std::string(data);

    while (!body.empty() && body.front() == '[') {
        close = body.find(']');
        if (close == std::string_view::npos) {
            return std::nullopt;
        }
        content.extended.emplace_back(body.substr(1, close - 1));
        body.remove_prefix(close + 1);
    }
    if (!body.empty()) {
        content.timestamp = parseDc09Timestamp(body);
        if (!content.timestamp) {
            return std::nullopt;
        }
    }
    return content;
}

std::optional<std::string_view> unpaddedBody(std::string_view decrypted)
{
    const std::size_t end = decrypted.find_first_of("|[]");
    if (end == std::string_view::npos || end == 0 || decrypted[end] == '[') {
        return std::nullopt;
    }
    if (end > kMaxPad) {
        const std::string_view pad = decrypted.substr(0, end);
        const bool dialler = end == kLongPad && std::all_of(pad.begin(), pad.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return byte >= kLongPadFirst && byte <= kLongPadLast;
        });
        if (!dialler) {
            return std::nullopt;
        }
    }
    return decrypted[end] == '|' ? decrypted.substr(end + 1) : decrypted.substr(end);
}

std::string frameDc09Message(std::string_view message, const Dc09Framing& framing)
{
    std::uint16_t crc = dc09Crc(message);
    std::size_t length = message.size();
    if (framing.countsCr) {
        crc = dc09Crc("\r", crc);
        ++length;
    }
    std::string frame = "\n";
    if (framing.binaryCrc) {
        frame.push_back(static_cast<char>(crc >> 8));
        frame.push_back(static_cast<char>(crc & 0xFFU));
    } else {
        frame += fourDigits(crc, "%04X");
    }
    frame += fourDigits(static_cast<unsigned>(length), framing.decimalLength ? "%04u" : "%04X");
    frame.append(message);
    frame.push_back('\r');
    return frame;
}

std::string dc09Addressing(const Dc09Header& header)
{
    std::string fields = header.sequence;
    if (header.receiver) {
        fields += 'R';
        fields += *header.receiver;
    }
    if (header.prefix) {
        fields += 'L';
        fields += *header.prefix;
    }
    if (header.account) {
        fields += '#';
        fields += *header.account;
    }
    return fields;
}

std::string dc09Reply(std::string_view token, const Dc09Header& header)
{
    std::string message = "\"";
    message.append(token);
    message += '"';
    message += dc09Addressing(header);
    message += "[]";
    return frameDc09Message(message, header.framing);
}

std::string dc09Nak(std::int64_t nowUtc, const Dc09Framing& framing)
{
    return frameDc09Message("\"NAK\"0000R0L0A0[]" + formatDc09Timestamp(nowUtc), framing);
}

std::string dc09EncryptedAck(const Dc09Header& header, std::string_view cipherText)
{
    return frameDc09Message("\"*ACK\"" + dc09Addressing(header) + "[" + toHex(cipherText), header.framing);
}

std::string dc09AckClearText(std::int64_t nowUtc) { return "|]" + formatDc09Timestamp(nowUtc); }

std::size_t dc09PadLength(std::size_t length) { return 16 - length % 16; }

} // namespace dravnik::receivers
