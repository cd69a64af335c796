#include "receivers/dc09/message.h"

#include "receivers/dc09/crc.h"
#include "receivers/dc09/timestamp.h"
#include "receivers/hex_text.h"

#include <cstdio>

namespace dravnik::receivers {
namespace {

constexpr std::size_t kAddressDigits = 6;
constexpr std::size_t kMinAccount = 3;
constexpr std::size_t kMaxAccount = 16;

// The run of hex digits at the front of `text`, at most `limit` long.
std::string_view hexRun(std::string_view text, std::size_t limit)
{
    std::size_t n = 0;
    while (n < text.size() && n < limit && isHexDigit(text[n])) {
        ++n;
    }
    return text.substr(0, n);
}

std::optional<unsigned> hexValue(std::string_view digits)
{
    const std::optional<std::string> bytes = fromHex(digits);
    if (!bytes || bytes->size() != 2) {
        return std::nullopt;
    }
    return (static_cast<unsigned>(static_cast<unsigned char>((*bytes)[0])) << 8) |
           static_cast<unsigned char>((*bytes)[1]);
}

std::string fourHex(unsigned value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value & 0xFFFFU);
    return text;
}

// An optional field: a letter and 1..6 hex digits. False when the letter is
// there but no digits follow.
bool takeField(std::string_view& rest, char letter, std::optional<std::string>& field)
{
    if (rest.empty() || rest.front() != letter) {
        return true;
    }
    const std::string_view digits = hexRun(rest.substr(1), kAddressDigits);
    if (digits.empty()) {
        return false;
    }
    field = std::string(digits);
    rest.remove_prefix(1 + digits.size());
    return true;
}

} // namespace

Dc09Parse parseDc09Frame(std::string_view frame)
{
    Dc09Parse result;
    if (frame.size() < 8) {
        return result;
    }
    const std::optional<unsigned> crc = hexValue(frame.substr(0, 4));
    const std::optional<unsigned> length = hexValue(frame.substr(4, 4));
    std::string_view message = frame.substr(8);
    if (!crc || !length || message.empty() || message.front() != '"') {
        return result;
    }
    if (*length != message.size()) {
        result.fault = Dc09Fault::Length;
        return result;
    }
    if (*crc != dc09Crc(message)) {
        result.fault = Dc09Fault::Crc;
        return result;
    }

    Dc09Header& header = result.header;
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

    if (!takeField(rest, 'R', header.receiver) || !takeField(rest, 'L', header.prefix)) {
        return result;
    }
    if (rest.empty() || rest.front() != '#') {
        return result;
    }
    const std::string_view account = hexRun(rest.substr(1), kMaxAccount + 1);
    if (account.size() < kMinAccount || account.size() > kMaxAccount) {
        return result;
    }
    header.account = std::string(account);
    rest.remove_prefix(1 + account.size());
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
    const std::size_t bar = decrypted.find('|');
    if (bar == std::string_view::npos) {
        return std::nullopt;
    }
    return decrypted.substr(bar + 1);
}

std::string frameDc09Message(std::string_view message)
{
    std::string frame = "\n";
    frame += fourHex(dc09Crc(message));
    frame += fourHex(static_cast<unsigned>(message.size()));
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
    fields += '#';
    fields += header.account;
    return fields;
}

std::string dc09Reply(std::string_view token, const Dc09Header& header)
{
    std::string message = "\"";
    message.append(token);
    message += '"';
    message += dc09Addressing(header);
    message += "[]";
    return frameDc09Message(message);
}

std::string dc09Nak(std::int64_t nowUtc)
{
    return frameDc09Message("\"NAK\"0000R0L0A0[]" + formatDc09Timestamp(nowUtc));
}

std::string dc09EncryptedAck(const Dc09Header& header, std::string_view cipherText)
{
    return frameDc09Message("\"*ACK\"" + dc09Addressing(header) + "[" + toHex(cipherText));
}

std::string dc09AckClearText(std::int64_t nowUtc) { return "|]" + formatDc09Timestamp(nowUtc); }

std::size_t dc09PadLength(std::size_t length) { return 16 - length % 16; }

} // namespace dravnik::receivers
