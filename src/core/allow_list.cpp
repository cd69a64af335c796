#include "core/allow_list.h"

#include "core/text_lines.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace dravnik::core {
namespace {

// Keeps the first `bits` bits of the address and clears the rest.
IpAddress masked(IpAddress address, int bits)
{
    for (int i = 0; i < 16; ++i) {
        const int keep = std::clamp(bits - 8 * i, 0, 8);
        address.bytes[static_cast<std::size_t>(i)] &= static_cast<std::uint8_t>(0xFF00 >> keep);
    }
    return address;
}

struct Entry {
    IpAddress network;
    int bits;
};

std::optional<Entry> parseEntry(std::string_view entry)
{
    const std::size_t slash = entry.find('/');
    const std::optional<IpAddress> address = parseIpAddress(entry.substr(0, slash));
    if (!address) {
        return std::nullopt;
    }
    // An IPv4 prefix counts within the last 32 of the mapped form's bits.
    const int offset = address->isIpv4() && entry.substr(0, slash).find(':') == std::string_view::npos ? 96 : 0;
    int bits = 128 - offset;
    if (slash != std::string_view::npos) {
        const std::string_view digits = entry.substr(slash + 1);
        const char* end = digits.data() + digits.size();
        const auto [stop, error] = std::from_chars(digits.data(), end, bits);
        if (digits.empty() || digits.front() == '-' || error != std::errc{} || stop != end || bits > 128 - offset) {
            return std::nullopt;
        }
    }
    return Entry{masked(*address, offset + bits), offset + bits};
}

} // namespace

AllowList AllowList::parse(std::string_view text)
{
    AllowList list;
    int number = 0;
    for (const std::string& line : splitLines(text)) {
        ++number;
        const std::string_view entry = trimmed(std::string_view(line).substr(0, line.find(';')));
        if (entry.empty()) {
            continue;
        }
        const std::optional<Entry> parsed = parseEntry(entry);
        if (!parsed) {
            list.m_badLines.push_back(number);
            continue;
        }
        auto same = std::find_if(list.m_byPrefix.begin(), list.m_byPrefix.end(),
                                 [&](const SamePrefix& prefix) { return prefix.bits == parsed->bits; });
        if (same == list.m_byPrefix.end()) {
            same = list.m_byPrefix.insert(same, SamePrefix{parsed->bits, {}});
        }
        same->networks.insert(parsed->network);
    }
    return list;
}

bool AllowList::allows(const IpAddress& sender) const
{
    if (!m_badLines.empty()) {
        return false;
    }
    if (m_byPrefix.empty()) {
        return true;
    }
    return std::any_of(m_byPrefix.begin(), m_byPrefix.end(),
                       [&](const SamePrefix& prefix) { return prefix.networks.contains(masked(sender, prefix.bits)); });
}

} // namespace dravnik::core
