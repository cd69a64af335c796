#include "receivers/dc09/account.h"

namespace dravnik::receivers {

inline constexpr std::size_t kObjectNumberLength = 4;

std::optional<std::string> objectNumberOf(std::string_view account)
{
    while (account.size() > kObjectNumberLength && account.front() == '0') {
        account.remove_prefix(1);
    }
    if (account.size() > kObjectNumberLength) {
        return std::nullopt;
    }
    std::string number(kObjectNumberLength - account.size(), '0');
    for (const char c : account) {
        number.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    return number;
}

} // namespace dravnik::receivers
