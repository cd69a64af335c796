#pragma once

#include <string>
#include <string_view>

namespace dravnik::sim {

// Bytes typed on a command line: "\xHH", "\\", "\r", "\n" and "\t" stand for
// the byte they name, so a line can end in DC4 ("\x14") or carry NULs.
// Throws std::invalid_argument for an unknown or cut-off escape.
std::string decodeEscapes(std::string_view text);

// Printable ASCII as it stands, every other byte as "\xHH".
std::string printable(std::string_view bytes);

// "07 A1": upper-case hex pairs separated by blanks.
std::string hexBytes(std::string_view bytes);

} // namespace dravnik::sim
