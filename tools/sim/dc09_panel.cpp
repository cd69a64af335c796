#include "sim/dc09_panel.h"

#include "receivers/dc09/aes_cbc.h"
#include "receivers/dc09/message.h"
#include "receivers/dc09/timestamp.h"
#include "receivers/hex_text.h"

#include <charconv>
#include <cstdio>

namespace dravnik::sim {

std::string dc09Data(const Dc09PanelOptions& options, const PanelEvent& event)
{
    if (options.token == "NULL") {
        return {};
    }
    std::string data = "#" + event.account + "|";
    if (options.data) {
        return data + *options.data;
    }
    const char qualifier = event.event.empty() ? 'E' : event.event[0];
    if (options.token == "SIA-DCS") {
        return data + "Nri" + event.group + (qualifier == 'R' ? "/BR" : "/BA") + event.zone;
    }
    const char digit = qualifier == 'R' ? '3' : qualifier == 'P' ? '6' : '1';
    return data + digit + event.event.substr(1) + " " + event.group + " " + event.zone;
}

PanelEvent nthEvent(const PanelEvent& event, int n)
{
    PanelEvent nth = event;
    int zone = 0;
    const auto [end, error] = std::from_chars(event.zone.data(), event.zone.data() + event.zone.size(), zone);
    if (error != std::errc{} || end != event.zone.data() + event.zone.size() || event.zone.size() != 3 || zone < 1) {
        return nth;
    }
    char text[8];
    std::snprintf(text, sizeof text, "%03d", (zone - 1 + n - 1) % 999 + 1);
    nth.zone = text;
    return nth;
}

std::string dc09Message(const Dc09PanelOptions& options, const PanelEvent& event, int sequence, std::int64_t utcSeconds)
{
    char number[8];
    std::snprintf(number, sizeof number, "%04d", sequence);
    const std::string body = dc09Data(options, event) + "]" + receivers::formatDc09Timestamp(utcSeconds);
    std::string message = std::string("\"") + (options.key ? "*" : "") + options.token + "\"" + number + "L0#" +
                          event.account + "[";
    if (options.key) {
        const std::string clear = "|" + body;
        message += receivers::toHex(receivers::aesCbcEncrypt(
            *options.key, receivers::randomPad(receivers::dc09PadLength(clear.size())) + clear));
    } else {
        message += body;
    }
    return receivers::frameDc09Message(message);
}

} // namespace dravnik::sim
