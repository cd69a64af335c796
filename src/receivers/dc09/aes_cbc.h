#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dravnik::receivers {

// AES in CBC mode as DC-09 uses it: an all-zero initial vector and no
// padding of the cipher's own (the message carries its pad). Keys are 16, 24
// or 32 bytes; texts a whole number of 16-byte blocks. OpenSSL's libcrypto
// does the work. Throws std::invalid_argument for a key or text of another
// length, std::runtime_error when the library fails.
std::string aesCbcEncrypt(std::string_view key, std::string_view clear);
std::string aesCbcDecrypt(std::string_view key, std::string_view cipher);

inline constexpr std::size_t kAesBlock = 16;

bool isAesKeyLength(std::size_t bytes);

// `count` random bytes from libcrypto's generator, none of them "|", "[" or
// "]", all printable: the pad before an encrypted message's data.
std::string randomPad(std::size_t count);

} // namespace dravnik::receivers
