#include "receivers/dc09/events.h"

#include "receivers/dc09/sia_codes.h"
#include "receivers/hex_text.h"

namespace dravnik::receivers {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool isLower(char c) { return c >= 'a' && c <= 'z'; }

// Decimal digits as a field of `width` digits; wider numbers give the
// field's highest value rather than a wrong one.
std::string field(std::string_view digits, std::size_t width)
{
    while (digits.size() > 1 && digits.front() == '0') {
        digits.remove_prefix(1);
    }
    if (digits.size() > width) {
        return std::string(width, '9');
    }
    return std::string(width - digits.size(), '0') + std::string(digits);
}

std::string_view takeWhile(std::string_view& text, bool (*accept)(char))
{
    std::size_t n = 0;
    while (n < text.size() && accept(text[n])) {
        ++n;
    }
    const std::string_view taken = text.substr(0, n);
    text.remove_prefix(n);
    return taken;
}

bool isModifierValue(char c) { return isDigit(c) || c == ':'; }

// The events of one block; "ri" and "id" carry on to the blocks after it.
void eventsOfBlock(std::string_view data, std::string& group, std::string& user, std::vector<Dc09Event>& events)
{
    // "N" marks a new event; it is only a marker when a modifier or a code
    // follows, since a code may itself begin with N ("NL").
    if (data.size() >= 3 && data[0] == 'N' && (isLower(data[1]) || (isUpper(data[1]) && isUpper(data[2])))) {
        data.remove_prefix(1);
    }
    while (!data.empty()) {
        const char c = data.front();
        if (c == '^') {
            const std::size_t close = data.find('^', 1);
            data.remove_prefix(close == std::string_view::npos ? data.size() : close + 1);
        } else if (data.size() >= 2 && isLower(c) && isLower(data[1])) {
            const std::string_view name = data.substr(0, 2);
            data.remove_prefix(2);
            const std::string_view value = takeWhile(data, isModifierValue);
            if (name == "ri" && !value.empty()) {
                group = field(value, 2);
            } else if (name == "id" && !value.empty()) {
                user = field(value, 3);
            }
        } else if (data.size() >= 2 && isUpper(c) && isUpper(data[1])) {
            const std::string_view code = data.substr(0, 2);
            data.remove_prefix(2);
            const std::string_view number = takeWhile(data, isDigit);
            ContactIdKey key = contactIdForSia(code);
            std::string zone = !number.empty() ? field(number, 3) : !user.empty() ? user : std::string("000");
            events.push_back({key.qualifier, std::move(key.code), group, std::move(zone)});
        } else {
            data.remove_prefix(1); // a separator "/" or a byte that means nothing here
        }
    }
}

} // namespace

std::optional<Dc09Event> admCidEvent(std::string_view data)
{
    // QEEE GG ZZZ
    if (data.size() != 11 || data[4] != ' ' || data[7] != ' ') {
        return std::nullopt;
    }
    for (const std::size_t i : {1U, 2U, 3U, 5U, 6U, 8U, 9U, 10U}) {
        if (!isHexDigit(data[i]) || isLower(data[i])) {
            return std::nullopt;
        }
    }
    Dc09Event event;
    switch (data[0]) {
    case '1': event.qualifier = 'E'; break;
    case '3': event.qualifier = 'R'; break;
    case '6': event.qualifier = 'P'; break;
    default: return std::nullopt;
    }
    event.code = std::string(data.substr(1, 3));
    event.group = std::string(data.substr(5, 2));
    event.zone = std::string(data.substr(8, 3));
    return event;
}

std::vector<Dc09Event> siaDcsEvents(std::string_view data)
{
    std::vector<Dc09Event> events;
    std::string group = "00";
    std::string user;
    while (!data.empty()) {
        // Blocks are separated by "|"; an "A" block is free text.
        const std::size_t bar = data.find('|');
        std::string_view block = data.substr(0, bar);
        data.remove_prefix(bar == std::string_view::npos ? data.size() : bar + 1);
        if (!block.empty() && block.front() == 'A') {
            continue;
        }
        eventsOfBlock(block, group, user, events);
    }
    return events;
}

} // namespace dravnik::receivers
