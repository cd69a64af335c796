#include "core/password_hash.h"

#include <sodium.h>

#include <mutex>
#include <stdexcept>

namespace dravnik::core {
namespace {

static_assert(kSignInPasswordCost.passes == crypto_pwhash_OPSLIMIT_INTERACTIVE);
static_assert(kSignInPasswordCost.memoryBytes == crypto_pwhash_MEMLIMIT_INTERACTIVE);

// The library picks its fastest code for this processor and opens its
// random source once; safe to call from several threads.
void prepareLibrary()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("бібліотека libsodium не запустилася");
    }
}

} // namespace

std::string hashPassword(std::string_view password, PasswordCost cost)
{
    prepareLibrary();
    char hash[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(hash, password.data(), password.size(), cost.passes, cost.memoryBytes) != 0) {
        throw std::runtime_error("забракло пам'яті, щоб обчислити геш пароля");
    }
    return hash;
}

bool verifyPassword(const std::string& hash, std::string_view password)
{
    if (!isPasswordHash(hash)) {
        return false;
    }
    prepareLibrary();
    // One check at a time: each takes tens of MiB, and seats signing in
    // together must not add them up.
    static std::mutex oneAtATime;
    const std::lock_guard lock(oneAtATime);
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

bool isPasswordHash(std::string_view text)
{
    if (text.size() >= crypto_pwhash_STRBYTES ||
        !(text.starts_with(crypto_pwhash_argon2id_STRPREFIX) || text.starts_with(crypto_pwhash_argon2i_STRPREFIX))) {
        return false;
    }
    for (const char c : text) {
        if (static_cast<unsigned char>(c) <= ' ' || static_cast<unsigned char>(c) >= 0x7F) {
            return false;
        }
    }
    return true;
}

std::string passwordProblem(std::string_view password)
{
    std::size_t characters = 0;
    for (const char c : password) {
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return "у паролі є керівні знаки";
        }
    }
    if (characters < kPasswordMinLength) {
        return "пароль коротший за " + std::to_string(kPasswordMinLength) + " знаків";
    }
    if (password.size() > kPasswordMaxLength) {
        return "пароль довший за " + std::to_string(kPasswordMaxLength) + " байтів";
    }
    return {};
}

void forgetPassword(std::string& password)
{
    sodium_memzero(password.data(), password.size());
    password.clear();
}

} // namespace dravnik::core
