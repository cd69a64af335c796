#include "app/terminal_style.h"

namespace dravnik::app {

std::string_view ansiStyleOf(std::string_view colour)
{
    if (colour == "red") return "\x1b[97;41m";
    if (colour == "money-green") return "\x1b[30;42m";
    if (colour == "yellow") return "\x1b[30;103m";
    if (colour == "aqua") return "\x1b[30;106m";
    if (colour == "highlight") return "\x1b[97;44m";
    if (colour == "lime") return "\x1b[30;102m";
    if (colour == "cream") return "\x1b[30;47m";
    return {};
}

} // namespace dravnik::app
