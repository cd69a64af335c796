#include "receivers/dc09/aes_cbc.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace dravnik::receivers {
namespace {

const EVP_CIPHER* cipherFor(std::size_t keyBytes)
{
    switch (keyBytes) {
    case 16: return EVP_aes_128_cbc();
    case 24: return EVP_aes_192_cbc();
    case 32: return EVP_aes_256_cbc();
    default: throw std::invalid_argument("AES key of " + std::to_string(keyBytes) + " bytes");
    }
}

std::string run(std::string_view key, std::string_view input, bool encrypt)
{
    const EVP_CIPHER* cipher = cipherFor(key.size());
    if (input.size() % kAesBlock != 0) {
        throw std::invalid_argument("AES text of " + std::to_string(input.size()) + " bytes");
    }
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    static constexpr unsigned char kZeroVector[kAesBlock] = {};
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    std::string output(input.size() + kAesBlock, '\0');
    int written = 0;
    int last = 0;
    if (!context ||
        EVP_CipherInit_ex(context.get(), cipher, nullptr, keyBytes, kZeroVector, encrypt ? 1 : 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
        EVP_CipherUpdate(context.get(), reinterpret_cast<unsigned char*>(output.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context.get(), reinterpret_cast<unsigned char*>(output.data()) + written, &last) != 1) {
        throw std::runtime_error("AES-CBC failed in libcrypto");
    }
    output.resize(static_cast<std::size_t>(written + last));
    return output;
}

} // namespace

bool isAesKeyLength(std::size_t bytes) { return bytes == 16 || bytes == 24 || bytes == 32; }

std::string aesCbcEncrypt(std::string_view key, std::string_view clear) { return run(key, clear, true); }

std::string aesCbcDecrypt(std::string_view key, std::string_view cipher) { return run(key, cipher, false); }

std::string randomPad(std::size_t count)
{
    // Printable characters only: some senders read the answer as text.
    static constexpr std::string_view kAlphabet =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%&()*+,-./:;<=>?@^_{}~";
    std::string random(count, '\0');
    if (count > 0 && RAND_bytes(reinterpret_cast<unsigned char*>(random.data()), static_cast<int>(count)) != 1) {
        throw std::runtime_error("no random bytes from libcrypto");
    }
    for (char& c : random) {
        c = kAlphabet[static_cast<unsigned char>(c) % kAlphabet.size()];
    }
    return random;
}

} // namespace dravnik::receivers
