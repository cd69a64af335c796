#include "receivers/dc09/repeat_memory.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace dravnik::receivers {
namespace {

constexpr std::size_t kDigestBytes = 16;

std::int64_t distance(std::int64_t a, std::int64_t b) { return a > b ? a - b : b - a; }

} // namespace

std::string dc09Digest(std::string_view bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr) != 1 || size < kDigestBytes) {
        throw std::runtime_error("SHA-256 failed in libcrypto");
    }
    return std::string(reinterpret_cast<const char*>(digest), kDigestBytes);
}

bool Dc09RepeatMemory::isRepeat(const Dc09Fingerprint& fingerprint, std::int64_t now)
{
    forgetBefore(now - kKeepSeconds);
    if (!fingerprint.content.empty() && m_contents.contains(fingerprint.content)) {
        return true;
    }
    if (fingerprint.transmission.empty()) {
        return false;
    }
    const auto sent = m_transmissions.find(fingerprint.transmission);
    if (sent == m_transmissions.end()) {
        return false;
    }
    for (const Sent& earlier : sent->second) {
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
    if (!fingerprint.transmission.empty()) {
        m_transmissions[fingerprint.transmission].push_back({remembered.when, fingerprint.stamp});
    }
    if (!fingerprint.content.empty()) {
        ++m_contents[fingerprint.content];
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
    // The oldest of each key is the first of its list: lists grow in the order of m_order.
    const Dc09Fingerprint& fingerprint = m_order.front().fingerprint;
    if (const auto sent = m_transmissions.find(fingerprint.transmission); sent != m_transmissions.end()) {
        sent->second.erase(sent->second.begin());
        if (sent->second.empty()) {
            m_transmissions.erase(sent);
        }
    }
    if (const auto content = m_contents.find(fingerprint.content); content != m_contents.end()) {
        if (--content->second == 0) {
            m_contents.erase(content);
        }
    }
    m_order.pop_front();
}

} // namespace dravnik::receivers
