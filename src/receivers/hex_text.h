#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::receivers {

// Bytes as upper-case hex digits, two per byte.
std::string toHex(std::string_view bytes);

// The bytes an even number of hex digits (either case) stand for; nullopt
// for an odd count or any other character.
std::optional<std::string> fromHex(std::string_view digits);

// The value of one hex digit (either case), or -1.
int hexDigitValue(char c);

bool isHexDigit(char c);

} // namespace dravnik::receivers
