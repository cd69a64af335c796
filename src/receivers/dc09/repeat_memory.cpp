#include "receivers/dc09/repeat_memory.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>
#include <stdexcept>

namespace dravnik::receivers {
namespace {

std::int64_t distance(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

} // namespace

Dc09Digest dc09Digest(std::string_view bytes)
{
    // Fetched and made once per thread: a digest per message is then a few hundred nanoseconds.
    struct Sha256 {
        std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> md{EVP_MD_fetch(nullptr, "SHA256", nullptr), &EVP_MD_free};
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context{EVP_MD_CTX_new(), &EVP_MD_CTX_free};
    };
    thread_local const Sha256 sha256;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (!sha256.md || !sha256.context || EVP_DigestInit_ex2(sha256.context.get(), sha256.md.get(), nullptr) != 1 ||
        EVP_DigestUpdate(sha256.context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(sha256.context.get(), digest, &size) != 1 || size < std::tuple_size_v<Dc09Digest>) {
        throw std::runtime_error("SHA-256 failed in libcrypto");
    }
    Dc09Digest first;
    std::memcpy(first.data(), digest, first.size());
    return first;
}

bool Dc09RepeatMemory::isRepeat(const Dc09Fingerprint& fingerprint, std::int64_t now)
{
    forgetBefore(now - kKeepSeconds);
    if (fingerprint.content && m_contents.contains(*fingerprint.content)) {
        return true;
    }
    if (!fingerprint.transmission) {
        return false;
    }
    const auto [first, last] = m_transmissions.equal_range(*fingerprint.transmission);
    for (auto it = first; it != last; ++it) {
        const Sent& earlier = it->second;
        const bool resent = fingerprint.stamp
                                ? earlier.stamp && distance(*fingerprint.stamp, *earlier.stamp) <= kRetryWindowSeconds
                                : !earlier.stamp && distance(now, earlier.when) <= kRetryWindowSeconds;
        if (resent) {
            return true;
        }
    }
    return false;
}

void Dc09RepeatMemory::remember(const Dc09Remembered& remembered)
{
    forgetBefore(remembered.when - kKeepSeconds);
    m_order.push_back(remembered);
    const Dc09Fingerprint& fingerprint = remembered.fingerprint;
    if (fingerprint.transmission) {
        m_transmissions.emplace(*fingerprint.transmission, Sent{remembered.when, fingerprint.stamp});
    }
    if (fingerprint.content) {
        ++m_contents[*fingerprint.content];
    }
    while (m_order.size() > kMaxRemembered) {
        forgetOldest();
    }
}

void Dc09RepeatMemory::forgetBefore(std::int64_t time)
{
    while (!m_order.empty() && m_order.front().when < time) {
        forgetOldest();
    }
}

void Dc09RepeatMemory::forgetOldest()
{
    const Dc09Remembered& oldest = m_order.front();
    const Dc09Fingerprint& fingerprint = oldest.fingerprint;
    if (fingerprint.transmission) {
        const auto [first, last] = m_transmissions.equal_range(*fingerprint.transmission);
        for (auto it = first; it != last; ++it) {
            if (it->second.when == oldest.when && it->second.stamp == fingerprint.stamp) {
                m_transmissions.erase(it);
                break;
            }
        }
    }
    if (fingerprint.content) {
        if (const auto content = m_contents.find(*fingerprint.content); content != m_contents.end() && --content->second == 0) {
            m_contents.erase(content);
        }
    }
    m_order.pop_front();
}

} // namespace dravnik::receivers
