#include "receivers/dc09/aes_cbc.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace dravnik::receivers {
namespace {

// The ciphers fetched and a context made once per thread: a fetch by name
// and a context per message cost more than the message's few blocks.
struct AesCbc {
    using Cipher = std::unique_ptr<EVP_CIPHER, decltype(&EVP_CIPHER_free)>;
    Cipher aes128{EVP_CIPHER_fetch(nullptr, "AES-128-CBC", nullptr), &EVP_CIPHER_free};
    Cipher aes192{EVP_CIPHER_fetch(nullptr, "AES-192-CBC", nullptr), &EVP_CIPHER_free};
    Cipher aes256{EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr), &EVP_CIPHER_free};
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context{EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free};

    const EVP_CIPHER* cipherFor(std::size_t keyBytes) const
    {
        switch (keyBytes) {
        case 16: return aes128.get();
        case 24: return aes192.get();
        case 32: return aes256.get();
        default: throw std::invalid_argument("AES key of " + std::to_string(keyBytes) + " bytes");
        }
    }
};

std::string run(std::string_view key, std::string_view input, bool encrypt)
{
    thread_local const AesCbc aes;
    const EVP_CIPHER* cipher = aes.cipherFor(key.size());
    if (input.size() % kAesBlock != 0) {
        throw std::invalid_argument("AES text of " + std::to_string(input.size()) + " bytes");
    }
    static constexpr unsigned char kZeroVector[kAesBlock] = {};
    const auto* keyBytes = reinterpret_cast<const unsigned char*>(key.data());
    EVP_CIPHER_CTX* context = aes.context.get();
    std::string output(input.size() + kAesBlock, '\0');
    int written = 0;
    int last = 0;
    if (cipher == nullptr || context == nullptr ||
        EVP_CipherInit_ex2(context, cipher, keyBytes, kZeroVector, encrypt ? 1 : 0, nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(context, 0) != 1 ||
        EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(output.data()), &written,
                         reinterpret_cast<const unsigned char*>(input.data()), static_cast<int>(input.size())) != 1 ||
        EVP_CipherFinal_ex(context, reinterpret_cast<unsigned char*>(output.data()) + written, &last) != 1) {
        throw std::runtime_error("AES-CBC failed in libcrypto");
    }
    output.resize(static_cast<std::size_t>(written + last));
    return output;
}

// Random bytes drawn from libcrypto a block at a time: each draw costs a
// system call, a pad needs only a few bytes.
class RandomBytes final {
public:
    unsigned char next()
    {
        if (m_used == m_block.size()) {
            if (RAND_bytes(m_block.data(), static_cast<int>(m_block.size())) != 1) {
                throw std::runtime_error("no random bytes from libcrypto");
            }
            m_used = 0;
        }
        return m_block[m_used++];
    }

private:
    std::array<unsigned char, 1024> m_block{};
    std::size_t m_used = m_block.size();
};

} // namespace

bool isAesKeyLength(std::size_t bytes) { return bytes == 16 || bytes == 24 || bytes == 32; }

std::string aesCbcEncrypt(std::string_view key, std::string_view clear) { return run(key, clear, true); }

std::string aesCbcDecrypt(std::string_view key, std::string_view cipher) { return run(key, cipher, false); }

std::string randomPad(std::size_t count)
{
    // Printable characters only: some senders read the answer as text.
    static constexpr std::string_view kAlphabet =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz!#$%&()*+,-./:;<=>?@^_{}~";
    thread_local RandomBytes bytes;
    std::string random(count, '\0');
    for (char& c : random) {
        c = kAlphabet[bytes.next() % kAlphabet.size()];
    }
    return random;
}

} // namespace dravnik::receivers
