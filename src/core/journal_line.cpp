#include "core/journal_line.h"

#include "core/journal_record.h"

#include <cstddef>

namespace dravnik::core {

namespace {

// "dd.mm.yy hh:mm:ss TAG: AAAA->QCCC->GG->ZZZ", offsets from 0.
constexpr std::size_t kAccountAt = 23;
constexpr std::size_t kQualifierAt = 29;
constexpr std::size_t kCodeAt = 30;
constexpr std::size_t kGroupAt = 35;
constexpr std::size_t kZoneAt = 39;

} // namespace

std::optional<std::string> forwardedLine(std::string_view journalLine)
{
    if (journalLine.size() != kJournalLineLength) {
        return std::nullopt;
    }
    std::string line = "5000 18";
    line.append(journalLine.substr(kAccountAt, 4));
    line.push_back(journalLine[kQualifierAt]);
    line.append(journalLine.substr(kCodeAt, 3));
    line.append(journalLine.substr(kGroupAt, 2));
    line.append(journalLine.substr(kZoneAt, 3));
    line.push_back('\x14');
    return line;
}

bool isPeriodicTest(std::string_view journalLine)
{
    return journalLine.size() == kJournalLineLength && journalLine.substr(kCodeAt, 3) == "602";
}

} // namespace dravnik::core
