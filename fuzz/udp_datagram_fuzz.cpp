// Any datagram a network peer may send, through the conversion to a report line.
#include "receivers/udp_datagram.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace dravnik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view datagram(reinterpret_cast<const char*>(data), size);
    const auto line = receivers::datagramToReportLine(datagram);
    if (line.has_value() != (size == receivers::kDatagramLength && !receivers::isGarbledEvent(datagram))) {
        __builtin_trap();
    }
    // Only an event's own layout may come out: the fixed head, the 21 bytes
    // of a report, the terminator last.
    if (line && (line->size() != 21 || line->compare(0, 7, "5001 18") != 0 || line->back() != '\x14')) {
        __builtin_trap();
    }
    return 0;
}
