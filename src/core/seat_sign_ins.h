#pragma once

#include <map>
#include <string>
#include <string_view>

namespace dravnik::core {

inline constexpr std::string_view kSeatSignInsFileName = "Seats.txt";

// Who is signed in at which operator seat, kept by the desk so that its
// restart does not sign the seats out: "SEAT<TAB>OPERATOR" a line, UTF-8,
// CR LF. Seat names are topic levels and never hold a tab.
using SeatSignIns = std::map<std::string, std::string>; // seat, operator name

std::string seatSignInsText(const SeatSignIns& signIns);
// A line without a seat and a name is skipped: a seat of a broken line signs in again.
SeatSignIns readSeatSignIns(std::string_view text);

} // namespace dravnik::core
