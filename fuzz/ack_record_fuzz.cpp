// Any line of Acks.txt, hand-edited or damaged, through the reader that the
// history and the console share: a line read back composes to its own bytes.
#include "core/ack_record.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace dravnik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view line(reinterpret_cast<const char*>(data), size);
    const auto record = core::parseAckLine(line);
    if (record && (core::composeAckLine(*record) != line || record->waitedSeconds < 0)) {
        __builtin_trap();
    }
    return 0;
}
