#pragma once

#include "receivers/dc09/message.h"
#include "receivers/dc09/repeat_memory.h"
#include "receivers/dc09/sia_keys.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravnik::receivers {

// What the console does with one DC-09 message.
struct Dc09Verdict {
    enum class Kind {
        Events,   // journal every line, then send the answer (the ACK)
        LinkTest, // NULL: the account was heard; send the answer (the ACK)
        Repeat,   // a message already journaled, sent again: send the answer (the ACK)
        Refused,  // send the answer (NAK or DUH); nothing is journaled
    };
    Kind kind = Kind::Refused;
    std::string answer;
    std::vector<std::string> lines; // Events: report lines, in order
    std::vector<std::string> links; // Events: the message's links, kept with each of its events
    std::string account;            // the object number, when the message named one the desk can take
    std::string notice;             // for the operator, once per account and reason; empty otherwise
    Dc09Framing framing;            // how the sender frames: its answers are framed alike
    std::optional<Dc09Fingerprint> fingerprint; // Events: what makes a resend of this message known
    bool malformed = false;         // Refused: no message at all (CRC, length, layout)
};

// Turns DC-09 messages into verdicts: checks (CRC, length, layout, key, time
// stamp), decryption, the events as report lines, the answers, and the
// memory of recent messages that makes a resend or a replay known. No
// sockets, no files, no clock: the caller gives the time (UTC seconds) with
// each message, and keeps the memory across restarts.
class Dc09Intake final {
public:
    // The key-file entry of an account (SiaKeyFile::find in the console).
    using FindKey = std::function<std::optional<SiaKeyEntry>(std::string_view account)>;

    // More events than this in one message are refused (DUH).
    static constexpr std::size_t kMaxEvents = 64;

    explicit Dc09Intake(FindKey findKey);

    // One frame, the bytes between LF and CR.
    Dc09Verdict take(std::string_view frame, std::int64_t nowUtc);

    // The ACK of an Events verdict went out: a resend is now a Repeat.
    // Returns what to keep across a restart (see remember).
    std::optional<Dc09Remembered> acknowledged(const Dc09Verdict& verdict, std::int64_t nowUtc);
    // A message acknowledged before the console restarted.
    void remember(const Dc09Remembered& remembered) { m_memory.remember(remembered); }
    const Dc09RepeatMemory& memory() const { return m_memory; }

    // The answer when the journal could not take a message's events: NAK, so
    // that the sender tries again.
    static std::string refusal(std::int64_t nowUtc, const Dc09Framing& framing);

    // True when a plain report of the account is refused ("!" in the key
    // file): the account reports only encrypted. `notice` gets the operator's
    // text the first time for that account, and stays empty after.
    bool refusesPlain(std::string_view account, std::string& notice);

private:
    Dc09Verdict refuse(std::string answer, std::string_view reason = {}, std::string_view account = {});
    bool encryptedOnly(std::string_view account) const;
    // The operator's text for a reason and an account the first time; empty after.
    std::string tellOnce(std::string_view reason, std::string_view account);

    FindKey m_findKey;
    std::set<std::pair<std::string, std::string>, std::less<>> m_told; // (reason, account)
    Dc09RepeatMemory m_memory;
};

} // namespace dravnik::receivers
