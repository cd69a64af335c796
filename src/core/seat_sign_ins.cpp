#include "core/seat_sign_ins.h"

#include "core/text_lines.h"

namespace dravnik::core {

std::string seatSignInsText(const SeatSignIns& signIns)
{
    std::string text;
    for (const auto& [seat, name] : signIns) {
        text += seat + '\t' + name + "\r\n";
    }
    return text;
}

SeatSignIns readSeatSignIns(std::string_view text)
{
    SeatSignIns signIns;
    for (const std::string& line : splitLines(text)) {
        const std::size_t tab = line.find('\t');
        if (tab == std::string::npos || tab == 0 || tab + 1 == line.size()) {
            continue;
        }
        signIns[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return signIns;
}

} // namespace dravnik::core
