#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::app {

// A new password from whoever runs the command line.
struct PasswordEntry {
    std::optional<std::string> password;
    std::string problem; // Ukrainian; set when there is no password
};

// On a terminal asks twice, without echo (the prompts on stderr), and
// insists both agree; otherwise reads one line from standard input, so a
// script can pipe the password in. The password's rules apply either way.
PasswordEntry readNewPassword(std::string_view name);

} // namespace dravnik::app
