#pragma once

#include <string>
#include <string_view>

namespace dravnik::core {

// Appends text as a JSON string literal, quotes included: quotes, backslashes
// and control characters escaped, malformed UTF-8 replaced by U+FFFD, so any
// byte sequence gives valid JSON.
void appendJsonString(std::string& out, std::string_view text);

} // namespace dravnik::core
