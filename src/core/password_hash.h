#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dravnik::core {

// What one hash costs: Argon2id passes over memory, and the memory.
struct PasswordCost {
    unsigned long long passes = 0;
    std::size_t memoryBytes = 0;
};

// libsodium's interactive level: two passes over 64 MiB, a few tenths of a
// second on the desk's computer, paid once per sign-in.
inline constexpr PasswordCost kSignInPasswordCost{2, std::size_t{64} << 20};

// The password as a memory-hard hash with a random salt, in the usual text
// form ("$argon2id$v=19$m=65536,t=2,p=1$salt$hash"), which holds its own
// parameters. Throws std::runtime_error when the memory cannot be had.
std::string hashPassword(std::string_view password, PasswordCost cost = kSignInPasswordCost);

// Whether the password is the one the hash was made of, at the cost the hash
// names. False for anything that is not such a hash. Checks made on several
// threads run one after another.
bool verifyPassword(const std::string& hash, std::string_view password);

// Whether text has the form of an Argon2 hash this program can check.
bool isPasswordHash(std::string_view text);

inline constexpr std::size_t kPasswordMinLength = 6;   // characters
inline constexpr std::size_t kPasswordMaxLength = 256; // bytes

// Why a new password cannot be taken (Ukrainian), or empty when it can.
std::string passwordProblem(std::string_view password);

// Overwrites the password's bytes before the string lets go of them, so no
// copy of it lingers in freed memory.
void forgetPassword(std::string& password);

} // namespace dravnik::core
