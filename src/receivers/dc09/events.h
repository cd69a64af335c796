#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::receivers {

// One event of a DC-09 message in the fields of a report line.
struct Dc09Event {
    char qualifier = 'E'; // E, R or P
    std::string code;     // three characters
    std::string group;    // two digits
    std::string zone;     // three digits: the zone, or the user of an opening or closing
};

// The Contact ID event of ADM-CID data, "QEEE GG ZZZ": qualifier 1 (new), 3
// (restore) or 6 (still present), event code, group, zone or user. nullopt
// for anything else.
std::optional<Dc09Event> admCidEvent(std::string_view data);

// The events of SIA-DCS data, in order, e.g. "Nri1/BA01" or
// "Nri01^HALL^/id0007/OP^text^/BA12". "ri" gives the group and "id" the user
// of the events after it; an event's own number is its zone (or user). Text
// between "^" is skipped. Each SIA code becomes its Contact ID event.
// Numbers wider than the line's field give the field's highest value
// (group 99, zone 999). Empty when the data holds no event code.
std::vector<Dc09Event> siaDcsEvents(std::string_view data);

} // namespace dravnik::receivers
