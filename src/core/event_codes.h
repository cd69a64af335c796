#pragma once

#include <cstddef>
#include <string_view>

namespace dravnik::core {

// The Ukrainian description of an event key (qualifier and code, e.g. "E130").
// A full four-character entry wins over a three-character code entry, which
// applies to every qualifier; otherwise the fallback of the category named by
// the code's first digit. Keys compare as exact text. A key outside the six
// categories gives an empty text.
std::string_view DescribeEvent(std::string_view key);

// Number of listed entries, fallbacks not counted.
std::size_t eventCodeEntryCount();

} // namespace dravnik::core
