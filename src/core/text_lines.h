#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

// Splits text into lines at CR LF, a lone CR or a lone LF, the way the
// operator's text editor and the journal list see them. A line break at the
// very end does not start one more (empty) line.
std::vector<std::string> splitLines(std::string_view text);

// The text without the blanks and tabs at its ends.
std::string_view trimmed(std::string_view text);

} // namespace dravnik::core
