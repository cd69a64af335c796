#include "core/report_line.h"

namespace dravnik::core {
namespace {

std::string_view field(std::string_view line, std::size_t position, std::size_t length)
{
    const std::size_t start = position - 1;
    if (start >= line.size()) {
        return {};
    }
    return line.substr(start, length);
}

char at(std::string_view line, std::size_t position)
{
    return position <= line.size() ? line[position - 1] : '\0';
}

char shownLetter(char qualifier)
{
    switch (qualifier) {
    case '1': return 'E';
    case '3': return 'R';
    case '6': return 'P';
    default: return qualifier;
    }
}

} // namespace

bool isReport(std::string_view text)
{
    return text.size() == kReportLength && text.front() == '5';
}

bool isReceiverHeartbeat(std::string_view frame)
{
    constexpr std::size_t kMaxDigits = 7;
    if (frame.size() < 4 || frame.front() != '1' || !isLineTerminator(frame.back())) {
        return false;
    }
    const std::string_view body = frame.substr(1, frame.size() - 2);
    const std::size_t digits = body.find_first_not_of("0123456789ABCDEFabcdef");
    const std::size_t at = body.find('@');
    return digits != std::string_view::npos && digits >= 2 && digits <= kMaxDigits && at != std::string_view::npos &&
           body.find_first_not_of(' ', digits) == at &&
           body.find_first_not_of(' ', at + 1) == std::string_view::npos;
}

std::string_view account(std::string_view line) { return field(line, 8, 4); }
char qualifier(std::string_view line) { return at(line, 12); }
std::string_view eventKey(std::string_view line) { return field(line, 12, 4); }
char categoryDigit(std::string_view line) { return at(line, 13); }
std::string_view eventCode(std::string_view line) { return field(line, 13, 3); }
std::string_view group(std::string_view line) { return field(line, 16, 2); }
std::string_view zone(std::string_view line) { return field(line, 18, 3); }

char shownQualifier(std::string_view line) { return shownLetter(qualifier(line)); }

std::string shownEventKey(std::string_view line) { return shownKey(eventKey(line)); }

std::string shownKey(std::string_view key)
{
    std::string shown(key);
    if (!shown.empty()) {
        shown.front() = shownLetter(shown.front());
    }
    return shown;
}

bool isRestore(std::string_view line) { return shownQualifier(line) == 'R'; }

std::string_view tagText(PortTag tag)
{
    switch (tag) {
    case PortTag::Tcp: return "TCP";
    case PortTag::Com: return "COM";
    case PortTag::Grf: return "GRF";
    case PortTag::Tst: return "TST";
    case PortTag::Srv: return "SRV";
    case PortTag::Sia: return "SIA";
    case PortTag::Sch: return "SCH";
    }
    return {};
}

PortTag portTagOf(std::string_view text)
{
    for (const PortTag tag : {PortTag::Tcp, PortTag::Com, PortTag::Grf, PortTag::Tst, PortTag::Sia, PortTag::Sch}) {
        if (tagText(tag) == text) {
            return tag;
        }
    }
    return PortTag::Tcp;
}

std::string_view journalPrefix(PortTag tag)
{
    switch (tag) {
    case PortTag::Tcp: return " TCP: ";
    case PortTag::Com: return " COM: ";
    case PortTag::Grf: return " GRF: ";
    case PortTag::Tst: return " TST: ";
    case PortTag::Srv: return {};
    case PortTag::Sia: return " SIA: ";
    case PortTag::Sch: return " SCH: ";
    }
    return {};
}

std::string makeReportLine(std::string_view account, char qualifier, std::string_view code, std::string_view group,
                           std::string_view zone)
{
    std::string line = "5010 18";
    line.append(account);
    line.push_back(qualifier);
    line.append(code);
    line.append(group);
    line.append(zone);
    line.push_back('$');
    return line;
}

std::string makeSystemLine(std::string_view account, char qualifier, std::string_view code)
{
    return makeReportLine(account, qualifier, code, "00", "000");
}

} // namespace dravnik::core
