#pragma once

#include <string>
#include <string_view>

namespace dravnik::core {

// Files and the wire carry Windows-1251; text inside the program is UTF-8.
// Every byte maps to one code point and back (0x98, unassigned in the code
// page, maps to U+0098), so any file survives a round trip unchanged.
std::string cp1251ToUtf8(std::string_view bytes);

// Characters without a Windows-1251 form, and malformed UTF-8, become '?'.
std::string utf8ToCp1251(std::string_view utf8);

} // namespace dravnik::core
