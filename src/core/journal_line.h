#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::core {

// A journal line ("dd.mm.yy hh:mm:ss TAG: AAAA->QCCC->GG->ZZZ", 42 bytes)
// turned back into the report it holds, for whoever passes the journal on
// (the station's retransmitter, the MQTT publisher, a viewer seat).

// The receiver line for one journal line of exactly 42 characters:
// "5000 18" + account + qualifier + code + group + zone + 0x14, fields copied
// as they stand. Any other length gives nothing.
std::optional<std::string> forwardedLine(std::string_view journalLine);

// A periodic test report (event code 602) in a 42-character journal line.
bool isPeriodicTest(std::string_view journalLine);

} // namespace dravnik::core
