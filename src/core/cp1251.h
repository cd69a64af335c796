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

// The text as one field of a line of a data file: Windows-1251, every
// control character (a tab, a line break) made a blank.
std::string utf8ToCp1251Field(std::string_view utf8);

// Whether every character of the text has its Windows-1251 form and none is
// a control character (a tab, a line break): the text of a name or a list
// entry that must survive a data file unchanged.
bool isPlainCp1251Text(std::string_view utf8);

} // namespace dravnik::core
