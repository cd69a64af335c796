#pragma once

#include <string>
#include <string_view>

namespace dravnik::sim {

// Panels that are not given an account report as 1000, 1001, ...
inline constexpr int kFirstAccount = 1000;

// One Contact ID event as a panel reports it. Fields are carried as text of
// their wire width: account 4, event key 4 (qualifier + code), group 2, zone 3.
struct PanelEvent {
    std::string account = "1000"; // kFirstAccount as text
    std::string event = "E130";
    std::string group = "01";
    std::string zone = "003";
};

// A receiver heartbeat: the console must never answer it.
inline constexpr std::string_view kHeartbeatLine = "1011           @    \x14";

// "5" + receiver "01" + line "0" + " 18" + account + key + group + zone + DC4.
std::string makeReportLine(const PanelEvent& event);

// The 16-byte datagram form: every digit as its byte value, qualifier byte 3
// for a restore ("R") else 1, the last two zone characters as one byte read
// as hex. Throws std::invalid_argument for a field the datagram cannot carry.
std::string makeEventDatagram(const PanelEvent& event);

// The account of connection `index` when every connection stands for its own
// panel: first + index as four digits, wrapping past 9999.
std::string numberedAccount(int first, int index);

} // namespace dravnik::sim
