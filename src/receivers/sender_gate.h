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
// sender reaches the road. The file is read when the gate is made and looked
// at once a second after, never per sender, so an edit reaches the senders
// within a second. Refusals are counted and the operator sees the count with
// the last refused address in the warning panel, refreshed once a second
// rather than at each refusal, so a flood of strangers cannot flood the
// screen.
//
// The gate fails closed: a file that cannot be read, or holds a line the
// gate cannot read, leaves the last good list in force and says so in the
// warning panel; with no good list since the start, nobody is let in until
// the file is mended. A missing file (not a link to nothing) lets everyone in.
class SenderGate final {
public:
    explicit SenderGate(core::StatusWarnings& warnings,
                        std::filesystem::path file = std::filesystem::path(core::kAllowListFile));

    // True when the sender may report; a refusal is counted.
    bool admits(const core::IpAddress& sender);

    // Every second: the file looked at, the refusals shown.
    void secondPassed();

    std::uint64_t refusedCount() const { return m_refused; }

private:
    void refresh();

    core::StatusWarnings& m_warnings;
    core::WatchedFile m_file;
    core::AllowList m_list;   // in force
    bool m_goodList = false;  // m_list is a good reading (or no file)
    std::uint64_t m_refused = 0;
    std::uint64_t m_refusedShown = 0;
    core::IpAddress m_lastRefused;
};

} // namespace dravnik::receivers
