#include "sim/panel_event.h"

#include "receivers/hex_text.h"
#include "sim/byte_text.h"

#include <cstdio>
#include <stdexcept>

namespace dravnik::sim {

namespace {

char digitByte(char c, const char* field)
{
    if (c < '0' || c > '9') {
        throw std::invalid_argument(std::string("a datagram carries only digits in the ") + field);
    }
    return static_cast<char>(c - '0');
}

int zoneHexDigit(char c)
{
    const int value = receivers::hexDigitValue(c);
    if (value < 0) {
        throw std::invalid_argument("a datagram carries the last two zone characters as hex digits");
    }
    return value;
}

} // namespace

std::string makeReportLine(const PanelEvent& event)
{
    return "5010 18" + event.account + event.event + event.group + event.zone + '\x14';
}

std::string makeEventDatagram(const PanelEvent& event)
{
    if (event.account.size() != 4 || event.event.size() != 4 || event.group.size() != 2 || event.zone.size() != 3) {
        throw std::invalid_argument("an event field has the wrong width");
    }
    std::string datagram(16, '\0');
    for (std::size_t i = 0; i < 4; ++i) {
        datagram[i] = digitByte(event.account[i], "account");
    }
    datagram[6] = event.event[0] == 'R' ? 3 : 1;
    for (std::size_t i = 0; i < 3; ++i) {
        datagram[7 + i] = digitByte(event.event[1 + i], "event code");
    }
    datagram[10] = digitByte(event.group[0], "group");
    datagram[11] = digitByte(event.group[1], "group");
    datagram[12] = digitByte(event.zone[0], "zone");
    datagram[14] = static_cast<char>(zoneHexDigit(event.zone[1]) * 16 + zoneHexDigit(event.zone[2]));
    return datagram;
}

std::string numberedAccount(int first, int index)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04d", (first + index) % 10000);
    return text;
}

} // namespace dravnik::sim
