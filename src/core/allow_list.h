#pragma once

#include "core/ip_address.h"

#include <string_view>
#include <unordered_set>
#include <vector>

namespace dravnik::core {

inline constexpr std::string_view kAllowListFile = "Allowed.txt";

// The senders the operator allows to report, as Allowed.txt lists them: one
// address or network per line ("192.0.2.10", "198.51.100.0/24",
// "2001:db8::/32"); ";" begins a note, on a line of its own or after an
// entry; blank lines are skipped. A list without entries restricts nothing.
// A line that is neither an entry nor a note makes the list allow nobody: a
// typo must close the door, not open it.
class AllowList final {
public:
    static AllowList parse(std::string_view text);

    // As fast with twenty thousand networks as with one: a look-up per
    // distinct prefix length, not per network.
    bool allows(const IpAddress& sender) const;

    // Numbers (from 1) of the lines that are neither entries nor notes.
    const std::vector<int>& badLines() const { return m_badLines; }

private:
    struct SamePrefix {
        int bits; // over the 128 bits of the mapped form
        std::unordered_set<IpAddress, IpAddressHash> networks; // host bits cleared
    };

    std::vector<SamePrefix> m_byPrefix;
    std::vector<int> m_badLines;
};

} // namespace dravnik::core
