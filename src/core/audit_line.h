#pragma once

#include "core/clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace dravnik::core {

// One operator action as the action log keeps it (texts in UTF-8).
struct AuditEntry {
    LocalDateTime when;
    std::string operatorName; // empty: nobody signed in, or the command line (written "-")
    std::string action;       // a short word or phrase, e.g. "Підтвердження"
    std::string details;      // what exactly: the row, the object, old and new values
};

// The chain value before the first line ever written.
inline constexpr std::string_view kAuditChainStart = "0000000000000000000000000000000000000000000000000000000000000000";
inline constexpr std::size_t kAuditChainLength = 64;

// One line of the log, without its break, Windows-1251:
// "dd.mm.yy hh:mm:ss<TAB>NAME<TAB>ACTION<TAB>DETAILS<TAB>CHAIN", where CHAIN
// is the lowercase hex SHA-256 of the previous line's CHAIN (64 characters)
// followed by this line's bytes before its last TAB. A changed byte, a
// removed line or two lines swapped then no longer match the chain. Line
// breaks, tabs and other control characters inside a text become blanks.
std::string composeAuditLine(const AuditEntry& entry, std::string_view previousChain);

// The two parts of a line the chain is checked with.
struct AuditLineParts {
    std::string_view fields; // everything before the last TAB
    std::string_view chain;
};

// nullopt for a line that is not a log line: other than five fields, a date
// and time that are not valid, a chain that is not 64 lowercase hex digits.
std::optional<AuditLineParts> splitAuditLine(std::string_view line);

// The chain value of a line with these fields after a line with previousChain.
std::string auditChainValue(std::string_view previousChain, std::string_view fields);

} // namespace dravnik::core
