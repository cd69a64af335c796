#include "receivers/dc09/sia_codes.h"

#include <array>

namespace dravnik::receivers {
namespace {

struct Mapping {
    std::string_view sia;
    char qualifier;
    std::string_view code;
};

// SIA DC-03 codes that panels and IP communicators send, with the Contact
// ID event a monitoring desk knows them by.
constexpr std::array<Mapping, 89> kMappings = {{
    // burglary
    {"BA", 'E', "130"}, {"BR", 'R', "130"}, {"BH", 'R', "130"}, {"BB", 'E', "570"}, {"BU", 'R', "570"},
    {"BT", 'E', "380"}, {"BJ", 'R', "380"}, {"BC", 'E', "406"}, {"BV", 'E', "139"},
    // fire
    {"FA", 'E', "110"}, {"FR", 'R', "110"}, {"FH", 'R', "110"}, {"FB", 'E', "571"}, {"FU", 'R', "571"},
    {"FT", 'E', "373"}, {"FJ", 'R', "373"}, {"FS", 'E', "200"}, {"FX", 'E', "604"},
    // panic, hold-up, medical, emergency
    {"PA", 'E', "120"}, {"PR", 'R', "120"}, {"PH", 'R', "120"}, {"PT", 'E', "375"}, {"PJ", 'R', "375"},
    {"HA", 'E', "121"}, {"HR", 'R', "121"}, {"HH", 'R', "121"},
    {"MA", 'E', "100"}, {"MR", 'R', "100"}, {"MH", 'R', "100"},
    {"QA", 'E', "101"}, {"QR", 'R', "101"}, {"QH", 'R', "101"},
    // tamper
    {"TA", 'E', "137"}, {"TR", 'R', "137"},
    // gas, water, heat, freeze, untyped zones
    {"GA", 'E', "151"}, {"GR", 'R', "151"}, {"GH", 'R', "151"},
    {"WA", 'E', "113"}, {"WR", 'R', "113"}, {"WH", 'R', "113"},
    {"KA", 'E', "114"}, {"KR", 'R', "114"}, {"KH", 'R', "114"},
    {"ZA", 'E', "159"}, {"ZR", 'R', "159"}, {"ZH", 'R', "159"},
    {"UA", 'E', "150"}, {"UR", 'R', "150"}, {"UH", 'R', "150"}, {"UB", 'E', "570"}, {"UU", 'R', "570"},
    {"UT", 'E', "380"}, {"UJ", 'R', "380"},
    // power, communication, system
    {"AT", 'E', "301"}, {"AR", 'R', "301"}, {"YT", 'E', "302"}, {"YR", 'R', "302"}, {"YM", 'E', "311"},
    {"YC", 'E', "350"}, {"YK", 'R', "350"}, {"YS", 'E', "354"}, {"LT", 'E', "351"}, {"LR", 'R', "351"},
    {"RR", 'E', "305"}, {"YX", 'E', "300"}, {"ET", 'E', "330"}, {"ER", 'R', "330"},
    {"XT", 'E', "384"}, {"XR", 'R', "384"}, {"XQ", 'E', "344"}, {"XH", 'R', "344"},
    // openings and closings
    {"OP", 'E', "401"}, {"CL", 'R', "401"}, {"OA", 'E', "403"}, {"CA", 'R', "403"}, {"OG", 'E', "402"},
    {"CG", 'R', "402"}, {"NL", 'R', "441"}, {"OR", 'E', "401"}, {"CR", 'E', "459"}, {"CI", 'E', "454"},
    {"EA", 'E', "374"}, {"JA", 'E', "461"},
    // programming and tests
    {"LB", 'E', "627"}, {"LX", 'E', "628"}, {"JT", 'E', "625"},
    {"RP", 'E', "602"}, {"RX", 'E', "601"}, {"TX", 'E', "601"},
}};

const Mapping* find(std::string_view siaCode)
{
    for (const Mapping& mapping : kMappings) {
        if (mapping.sia == siaCode) {
            return &mapping;
        }
    }
    return nullptr;
}

} // namespace

bool isMappedSiaCode(std::string_view siaCode) { return find(siaCode) != nullptr; }

ContactIdKey contactIdForSia(std::string_view siaCode)
{
    if (const Mapping* mapping = find(siaCode)) {
        return {mapping->qualifier, std::string(mapping->code)};
    }
    const char kind = siaCode.size() == 2 ? siaCode[1] : '\0';
    char category = '3';
    switch (kind) {
    case 'A':
    case 'H': category = '1'; break;
    case 'S': category = '2'; break;
    case 'B':
    case 'U': category = '5'; break;
    default: break;
    }
    const bool restore = kind == 'R' || kind == 'H' || kind == 'J' || kind == 'U';
    return {restore ? 'R' : 'E', category + std::string(siaCode)};
}

} // namespace dravnik::receivers
