#pragma once

#include <string>
#include <string_view>

namespace dravnik::supervision {

// One supervised object. Every field is three or four characters of text and
// is compared as text: the period is matched against the counter's
// upper-case hexadecimal form, so "00A" is ten minutes and "00a" never fires.
struct SupervisionRecord {
    std::string Account;           // 4 characters
    std::string Counter = "000";   // minutes of silence, upper-case hex
    std::string LossFlag = "000";  // "001" while a loss stands unanswered
    std::string Period;            // 3 characters, as the object file has them

    friend bool operator==(const SupervisionRecord&, const SupervisionRecord&) = default;
};

inline constexpr std::size_t kRecordWidth = 13;
inline constexpr std::string_view kNormal = "000";
inline constexpr std::string_view kLost = "001";

enum class SupervisionStep { Loss, Restore, Count, Wait };

// Which of the three rules applies to the record, if any (Wait: lost and
// not yet heard again).
SupervisionStep nextStep(const SupervisionRecord& record);

// The counter one minute on: hexadecimal, upper case, the first three digits
// of at least three ("FFF" becomes "100").
std::string nextCounter(std::string_view counter);

} // namespace dravnik::supervision
