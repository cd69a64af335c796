#include "core/audit_line.h"

#include "core/cp1251.h"

#include <sodium.h>

#include <algorithm>

namespace dravnik::core {
namespace {

constexpr std::size_t kDateTimeLength = 17; // "dd.mm.yy hh:mm:ss"

bool isChain(std::string_view text)
{
    return text.size() == kAuditChainLength && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

std::string auditChainValue(std::string_view previousChain, std::string_view fields)
{
    crypto_hash_sha256_state state;
    crypto_hash_sha256_init(&state);
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(previousChain.data()), previousChain.size());
    crypto_hash_sha256_update(&state, reinterpret_cast<const unsigned char*>(fields.data()), fields.size());
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256_final(&state, digest);
    char hex[2 * crypto_hash_sha256_BYTES + 1];
    sodium_bin2hex(hex, sizeof hex, digest, sizeof digest);
    return std::string(hex, 2 * crypto_hash_sha256_BYTES);
}

std::string composeAuditLine(const AuditEntry& entry, std::string_view previousChain)
{
    std::string line = formatDate(entry.when);
    line += ' ';
    line += formatTime(entry.when);
    line += '\t';
    line += entry.operatorName.empty() ? std::string("-") : utf8ToCp1251Field(entry.operatorName);
    line += '\t';
    line += utf8ToCp1251Field(entry.action);
    line += '\t';
    line += utf8ToCp1251Field(entry.details);
    const std::string chain = auditChainValue(previousChain, line);
    line += '\t';
    line += chain;
    return line;
}

std::optional<AuditLineParts> splitAuditLine(std::string_view line)
{
    if (std::count(line.begin(), line.end(), '\t') != 4 || line.size() <= kDateTimeLength ||
        line[kDateTimeLength] != '\t' || !parseDateTime(line.substr(0, kDateTimeLength))) {
        return std::nullopt;
    }
    const std::size_t last = line.rfind('\t');
    const AuditLineParts parts{line.substr(0, last), line.substr(last + 1)};
    if (!isChain(parts.chain)) {
        return std::nullopt;
    }
    return parts;
}

} // namespace dravnik::core
