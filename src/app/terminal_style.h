#pragma once

#include <string_view>

namespace dravnik::app {

// The ANSI colours that stand in for the table's row colours on a terminal
// ("red", "money-green", ...); empty for a row without colour.
std::string_view ansiStyleOf(std::string_view colour);

inline constexpr std::string_view kAnsiReset = "\x1b[0m";

} // namespace dravnik::app
