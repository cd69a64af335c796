#include "core/card_drafts.h"

#include "core/cp1251.h"
#include "core/text_lines.h"

#include <algorithm>

namespace dravnik::core {
std::vector<std::pair<std::string, ObjectCard>> draftCards(std::string_view objectsText)
{
    std::vector<std::pair<std::string, ObjectCard>> cards;
    const auto cardOf = [&cards](std::string_view account) -> ObjectCard& {
        const std::string number = cp1251ToUtf8(account);
        const auto found = std::find_if(cards.begin(), cards.end(), [&](const auto& c) { return c.first == number; });
        return found != cards.end() ? found->second : cards.emplace_back(number, ObjectCard{}).second;
    };
    for (const std::string& line : splitLines(objectsText)) {
        // "@5555  address" (the address from character 8) and
        // ":5555 Name       00A" (the name in characters 7-17), as the console reads them.
        if (line.size() >= 5 && line[0] == '@') {
            ObjectCard& card = cardOf(std::string_view(line).substr(1, 4));
            if (card.address.empty() && line.size() > 7) {
                card.address = std::string(trimmed(cp1251ToUtf8(std::string_view(line).substr(7))));
            }
        } else if (line.size() >= 20 && line[0] == ':') {
            ObjectCard& card = cardOf(std::string_view(line).substr(1, 4));
            if (card.name.empty()) {
                card.name = std::string(trimmed(cp1251ToUtf8(std::string_view(line).substr(6, 11))));
            }
        }
    }
    return cards;
}

} // namespace dravnik::core
