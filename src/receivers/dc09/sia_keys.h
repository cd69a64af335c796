#pragma once

#include "core/watched_file.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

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
// report only encrypted. "*" as the account gives the key of
// every account without a line of its own. Lines starting with ";" are
// notes, blank lines are skipped; for an account named twice the first line
// counts. Accounts match as object numbers, so "001234" and "1234" are one.
class SiaKeyTable final {
public:
    static SiaKeyTable parse(std::string_view text);

    // The account's own line, else the "*" line; nullopt without either.
    // A line whose key is not usable still stands for its account: it gives
    // an entry without a key rather than the "*" key.
    std::optional<SiaKeyEntry> find(std::string_view account) const;

    std::size_t size() const { return m_entries.size(); }

private:
    std::map<std::string, SiaKeyEntry, std::less<>> m_entries;
    std::optional<SiaKeyEntry> m_everyAccount;
};

// SiaKeys.txt in the working folder, read again when it changes (an edit
// reaches the next encrypted message).
class SiaKeyFile final {
public:
    explicit SiaKeyFile(std::filesystem::path path = std::filesystem::path(kSiaKeysFile));

    std::optional<SiaKeyEntry> find(std::string_view account);

private:
    core::WatchedFile m_file;
    SiaKeyTable m_table;
};

} // namespace dravnik::receivers
