#pragma once

#include <span>
#include <string>
#include <string_view>

namespace dravnik::core {

// Appends text as a JSON string literal, quotes included: quotes, backslashes
// and control characters escaped, malformed UTF-8 replaced by U+FFFD, so any
// byte sequence gives valid JSON.
void appendJsonString(std::string& out, std::string_view text);

// Appends the texts as a JSON array of such strings.
void appendJsonStrings(std::string& out, std::span<const std::string> texts);

} // namespace dravnik::core
