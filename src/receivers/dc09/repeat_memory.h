#pragma once

#include <array>
#include <cstddef>
#include <cstring>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace dravnik::receivers {

// A digest of bytes as the fingerprints hold them: 16 bytes of SHA-256.
using Dc09Digest = std::array<unsigned char, 16>;
Dc09Digest dc09Digest(std::string_view bytes);

// What makes a journaled DC-09 message known when it comes again. Digests,
// not the messages: the fingerprints are kept on disk.
struct Dc09Fingerprint {
    // The transmission: account, R and L fields, sequence, token, data and
    // extended data. None for a sender that numbers every message 0000,
    // whose resends cannot be told from new messages.
    std::optional<Dc09Digest> transmission;
    std::optional<std::int64_t> stamp; // the message's time stamp, when it has one
    // Encrypted messages: account, token, data, extended data and time stamp,
    // whatever the sequence (which travels in clear). None for plain ones.
    std::optional<Dc09Digest> content;

    bool operator==(const Dc09Fingerprint&) const = default;
};

struct Dc09Remembered {
    std::int64_t when = 0; // UTC seconds the message was acknowledged
    Dc09Fingerprint fingerprint;

    bool operator==(const Dc09Remembered&) const = default;
};

// The DC-09 messages journaled in the last kKeepSeconds, and the rule that
// tells a resend or a replay from a new message. A message is a repeat of
// one journaled when
//  - it is the same transmission (same account, fields, sequence and
//    content), stamped within kRetryWindowSeconds of it, or both unstamped
//    and arriving within kRetryWindowSeconds of it: a dialler resends when
//    its wait for the answer runs out (dc09_spt after 5 s and half a second
//    more), re-stamping an encrypted message, while a communicator that
//    restarts and numbers from 0001 again needs longer to boot and reach
//    the network: its messages are new;
//  - or it is encrypted with the same content and time stamp, whatever its
//    sequence: one captured message sent again with another number.
// Anything else is journaled: a second line is a nuisance, a lost alarm is
// not.
class Dc09RepeatMemory final {
public:
    static constexpr std::int64_t kRetryWindowSeconds = 20;
    // Well past the time stamps a receiver takes (40 s behind, 20 s ahead).
    static constexpr std::int64_t kKeepSeconds = 300;
    static constexpr std::size_t kMaxRemembered = 20000;

    bool isRepeat(const Dc09Fingerprint& fingerprint, std::int64_t now);
    void remember(const Dc09Remembered& remembered);

    // Oldest first, those still kept.
    const std::deque<Dc09Remembered>& remembered() const { return m_order; }

private:
    struct Sent {
        std::int64_t when;
        std::optional<std::int64_t> stamp;
    };
    // The digest's bits are as good as any hash's.
    struct DigestHash {
        std::size_t operator()(const Dc09Digest& digest) const
        {
            std::size_t hash = 0;
            std::memcpy(&hash, digest.data(), sizeof hash);
            return hash;
        }
    };

    void forgetBefore(std::int64_t time);
    void forgetOldest();

    std::deque<Dc09Remembered> m_order;
    std::unordered_multimap<Dc09Digest, Sent, DigestHash> m_transmissions; // in the order remembered
    std::unordered_map<Dc09Digest, std::size_t, DigestHash> m_contents;     // how many remembered carry it
};

} // namespace dravnik::receivers
