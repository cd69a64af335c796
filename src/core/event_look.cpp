#include "core/event_look.h"

#include "core/cp1251.h"
#include "core/event_codes.h"
#include "core/report_line.h"

namespace dravnik::core {
namespace {

struct CategoryColours {
    RowColour event;
    RowColour restore;
};

// Index 0 for category "1". Only closings keep a colour when restored.
constexpr CategoryColours kColours[6] = {
    {RowColour::Red, RowColour::None},  {RowColour::MoneyGreen, RowColour::None},
    {RowColour::Yellow, RowColour::None}, {RowColour::Aqua, RowColour::Highlight},
    {RowColour::Lime, RowColour::None}, {RowColour::Cream, RowColour::None},
};

} // namespace

EventLook lookOfEvent(std::string_view key)
{
    EventLook look;
    const std::string shown = shownKey(key);
    look.key = cp1251ToUtf8(shown);
    look.prefix = look.key;
    const char digit = shown.size() >= 2 ? shown[1] : '\0';
    if (digit < '1' || digit > '6') {
        return look;
    }
    look.category = digit - '0';
    look.restore = shown.front() == 'R';
    const CategoryColours& colours = kColours[look.category - 1];
    look.colour = look.restore ? colours.restore : colours.event;
    look.prefix += look.restore ? ": Відновлення-" : ": ";
    look.description = DescribeEvent(shown);
    return look;
}

} // namespace dravnik::core
