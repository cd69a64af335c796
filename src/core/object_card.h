#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

// The kinds of event an object's card has a plan for.
enum class PlanKind { Alarm, Fire, Panic, Medical, Trouble, SupervisionLoss, OutOfSchedule };
inline constexpr std::size_t kPlanKindCount = 7;

// The card's section of a kind's plan: "plan:alarm", ...
std::string_view planSection(PlanKind kind);
// Ukrainian, for the operator: "Тривога", "Пожежа", ...
std::string_view planKindText(PlanKind kind);

// The plan that applies to a shown event key ("E130"), by the Contact ID
// code: 100-109 medical, 110-119 fire, 120-129 panic, other 1xx alarm, 3xx
// trouble (a supervision loss, E350 from the supervision tick, its own),
// 451/453/454 the schedule's. Restores and other codes have none.
std::optional<PlanKind> planKindOf(std::string_view shownKey, bool fromSupervision);

// Whether the event's zone field names a user (openings and closings, 4xx)
// rather than a zone.
bool namesAUser(std::string_view shownKey);

struct CardContact {
    std::string name;
    std::string who; // "власник", "охоронець", ...
    std::vector<std::string> phones;
    std::string codeWord;
};

// One object's card (UTF-8 text throughout).
struct ObjectCard {
    std::string name;
    std::string address;
    std::vector<std::string> notes;
    std::vector<CardContact> contacts;                       // in calling order
    std::vector<std::pair<std::string, std::string>> zones;  // number as written, name
    std::vector<std::pair<std::string, std::string>> users;
    std::array<std::vector<std::string>, kPlanKindCount> plans; // ordered steps
    // Section name and its lines as written ("key=value"), for sections the
    // card keeps for others (the opening schedule).
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> otherSections;

    // The name of a zone or user as a report carries the number ("003", "3"
    // and "03" alike); empty when the card does not name it.
    std::string zoneName(std::string_view zone) const;
    std::string userName(std::string_view user) const;
    // The steps for a kind: its own plan, or for fire, panic and medical
    // without their own, the alarm plan.
    const std::vector<std::string>& planFor(PlanKind kind) const;
    // Lines of a section kept for others, or nullptr.
    const std::vector<std::pair<std::string, std::string>>* section(std::string_view name) const;
};

// A card read from its text, and what in it could not be read: each problem
// names its line. The lines that could be read still count.
struct CardReading {
    ObjectCard card;
    std::vector<std::string> problems; // Ukrainian
};

// Reads a card: UTF-8 with or without a byte-order mark, lines ended by LF
// or CR LF, "[section]" headers, "key=value" lines, blank lines and comments
// (";" or "#" first). Sections: [object] (name=, address=, note= for each line
// of notes), [contacts] (N=name; who; phone, phone; code word), [zones] and
// [users] (number=name), [plan:alarm] ... [plan:schedule] (N=step), ordered by
// N; any other section (e.g. [schedule]) is kept as written.
CardReading readObjectCard(std::string_view text);

// The text of a card, in the layout readObjectCard reads; what it reads
// back is the same card.
std::string writeObjectCard(const ObjectCard& card);

} // namespace dravnik::core
