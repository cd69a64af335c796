#pragma once

#include "core/object_card.h"
#include "core/opening_schedule.h"
#include "core/status_warnings.h"
#include "core/watched_file.h"

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace dravnik::core {

inline constexpr std::string_view kCardsFolder = "Cards";

// The object cards in the Cards folder, one file per object named by its
// number ("1234.ini"; "001234.ini" is the same object). Read at start, then
// looked at once a second, never per report: a card added, edited or removed
// counts within a second. A card that cannot be read, or has lines that
// cannot, is named in the warning panel; what could be read of it stands, and
// intake never waits for a card.
class CardBook final {
public:
    explicit CardBook(StatusWarnings& warnings, std::filesystem::path folder = std::filesystem::path(kCardsFolder));

    // Every second: the folder and each card looked at.
    void secondPassed();

    // The object's card, or nullptr without one.
    const ObjectCard* find(std::string_view account) const;
    // The name the card gives the event's zone, or its user for openings and
    // closings; empty when it gives none.
    std::string eventName(std::string_view account, std::string_view shownKey, std::string_view zone) const;

    // The opening schedule the object's card gives, or nullptr.
    const OpeningSchedule* scheduleOf(std::string_view account) const;
    // Every object whose card gives an opening schedule, by its number.
    void forEachSchedule(const std::function<void(const std::string& number, const OpeningSchedule&)>& visit) const;

    // The file that holds (or would hold) the object's card.
    std::filesystem::path fileOf(std::string_view account) const;
    const std::filesystem::path& folder() const { return m_folder; }

private:
    struct Entry {
        WatchedFile file;
        std::string text; // of the card's last reading
        ObjectCard card;
        std::optional<OpeningSchedule> schedule; // of its [schedule] section
        bool readable = false;
        std::string problem; // for the warning panel; empty when none
    };

    // True when what the entry holds changed.
    bool refresh(Entry& entry);
    void showProblems();

    StatusWarnings& m_warnings;
    std::filesystem::path m_folder;
    std::map<std::string, Entry, std::less<>> m_cards; // by object number without leading zeros
};

// The object number as cards are keyed: leading zeros dropped, letters in
// capitals ("001234" and "1234" alike; "00" is "0").
std::string cardNumber(std::string_view account);

} // namespace dravnik::core
