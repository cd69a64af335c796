#pragma once

#include "core/status_warnings.h"
#include "core/watched_file.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::receivers {

inline constexpr std::string_view kSiaKeysFile = "SiaKeys.txt";

// What a line of the key file says about one account.
struct SiaKeyEntry {
    std::optional<std::string> key; // 16, 24 or 32 bytes; nullopt when the line's key is not usable
    bool encryptedOnly = false;     // "!": plain reports of the account are refused
};

// The AES keys of DC-09 senders, as the operator writes them in SiaKeys.txt:
// one line per account, "ACCOUNT KEY" separated by blanks, the key as 32, 48
// or 64 hex digits (AES-128, -192, -256), then "!" when the account may
// report only encrypted ("KEY!" is read as "KEY !"). "*" as the account
// gives the key of every account without a line of its own. ";" begins a
// note, on a line of its own or after an entry; blank lines are skipped; for
// an account named twice the first line counts. Accounts match as object
// numbers, so "001234" and "1234" are one. Any other line is a bad line: it
// is counted, and stands for its account with no key and no plain reports,
// so a typo never lends the account the "*" key.
class SiaKeyTable final {
public:
    static SiaKeyTable parse(std::string_view text);

    // The same keys, with every account refused plain reports: what stands
    // while the operator's file cannot be trusted.
    SiaKeyTable refusingPlain() const;

    // The account's own line, else the "*" line; nullopt without either
    // (never nullopt while refusing plain reports).
    std::optional<SiaKeyEntry> find(std::string_view account) const;

    std::size_t size() const { return m_entries.size(); }
    // Numbers (from 1) of the bad lines.
    const std::vector<int>& badLines() const { return m_badLines; }

private:
    std::map<std::string, SiaKeyEntry, std::less<>> m_entries;
    std::optional<SiaKeyEntry> m_everyAccount;
    std::vector<int> m_badLines;
    bool m_refusingPlain = false;
};

// SiaKeys.txt in the working folder: read when made, then looked at once a
// second, never per message. It fails closed: a file that cannot be read, or
// holds a bad line, leaves the last good keys in force and says so in the
// warning panel; with no good reading since the start, the keys of its good
// lines stand and every account is refused plain reports until the file is
// mended. A missing file (not a link to nothing) means no keys.
class SiaKeyFile final {
public:
    explicit SiaKeyFile(core::StatusWarnings& warnings,
                        std::filesystem::path path = std::filesystem::path(kSiaKeysFile));

    std::optional<SiaKeyEntry> find(std::string_view account) const { return m_table.find(account); }

    // Every second: the file looked at.
    void secondPassed();

private:
    core::StatusWarnings& m_warnings;
    core::WatchedFile m_file;
    SiaKeyTable m_table; // in force
    bool m_goodTable = false;
};

} // namespace dravnik::receivers
