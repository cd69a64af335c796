#pragma once

#include "core/allow_list.h"
#include "core/ip_address.h"
#include "core/status_warnings.h"
#include "core/watched_file.h"

#include <cstdint>
#include <filesystem>

namespace dravnik::receivers {

// Who may report over the network: the senders that Allowed.txt in the
// working folder allows, asked by every network input before a byte of a
// sender reaches the road. An edit of the file reaches the next sender.
// Refusals are counted and the operator sees the count with the last refused
// address in the warning panel, refreshed once a second rather than at each
// refusal, so a flood of strangers cannot flood the screen; the panel also
// says when the file holds lines it cannot read or cannot be read at all
// (then nobody is allowed until it is mended).
class SenderGate final {
public:
    explicit SenderGate(core::StatusWarnings& warnings,
                        std::filesystem::path file = std::filesystem::path(core::kAllowListFile));

    // True when the sender may report; a refusal is counted.
    bool admits(const core::IpAddress& sender);

    // Every second: the file read again if it changed, the refusals shown.
    void secondPassed();

    std::uint64_t refusedCount() const { return m_refused; }

private:
    void refresh();

    core::StatusWarnings& m_warnings;
    core::WatchedFile m_file;
    core::AllowList m_list;
    bool m_unreadable = false;
    std::uint64_t m_refused = 0;
    std::uint64_t m_refusedShown = 0;
    core::IpAddress m_lastRefused;
};

} // namespace dravnik::receivers
