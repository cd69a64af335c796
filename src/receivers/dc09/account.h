#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::receivers {

// The object number a DC-09 account becomes in the journal, which has four
// characters for it: shorter accounts are padded with "0" on the left, and
// leading zeros of a longer one are dropped down to four ("001234" is
// 1234). Hex letters are taken in upper case. nullopt when more than four
// characters remain: such an account cannot be an object of this desk.
std::optional<std::string> objectNumberOf(std::string_view account);

} // namespace dravnik::receivers
