#include "mqtt/event_message.h"

#include "core/cp1251.h"
#include "core/event_look.h"
#include "core/journal_line.h"
#include "core/journal_record.h"
#include "core/json_text.h"
#include "core/object_card.h"
#include "core/report_line.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <span>

namespace dravnik::mqtt {
namespace {

// Positions of the tag in a journal line, from 0.
constexpr std::size_t kTagAt = 18;
constexpr std::size_t kTagLength = 3;

void key(std::string& out, std::string_view name)
{
    if (out.back() != '{') {
        out.push_back(',');
    }
    core::appendJsonString(out, name);
    out.push_back(':');
}

void text(std::string& out, std::string_view name, std::string_view value)
{
    key(out, name);
    core::appendJsonString(out, value);
}

void textOrNull(std::string& out, std::string_view name, std::string_view value)
{
    if (value.empty()) {
        key(out, name);
        out += "null";
    } else {
        text(out, name, value);
    }
}

} // namespace

std::string isoLocalTime(const core::LocalDateTime& time)
{
    // The zone's offset changes only on a minute's turn, and mktime looks at
    // the zone file each time: the offset of the last minute asked is kept.
    struct MinuteOffset {
        std::optional<core::LocalDateTime> minute;
        long offset = 0;
    };
    thread_local MinuteOffset last;
    core::LocalDateTime minute = time;
    minute.second = 0;
    if (last.minute != minute) {
        std::tm local{};
        local.tm_year = time.year - 1900;
        local.tm_mon = time.month - 1;
        local.tm_mday = time.day;
        local.tm_hour = time.hour;
        local.tm_min = time.minute;
        local.tm_isdst = -1; // the zone's rules decide
        const bool known = std::mktime(&local) != static_cast<std::time_t>(-1);
        last = {minute, known ? local.tm_gmtoff : 0};
    }
    const long offset = last.offset;
    const long minutes = std::labs(offset) / 60;
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", time.year, time.month,
                  time.day, time.hour, time.minute, time.second, offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
    return buffer;
}

std::optional<std::string> eventMessage(std::string_view journalLine, int number, std::string_view address,
                                        const std::vector<std::string>& links, std::string_view name)
{
    const std::optional<std::string> report = core::forwardedLine(journalLine);
    if (!report) {
        return std::nullopt;
    }
    const core::EventLook look = core::lookOfEvent(core::eventKey(*report));
    // The event cell without its key: "Тривога в зоні", "Відновлення-...".
    const std::string cell = look.text();
    const std::string description = cell.substr(std::min(cell.size(), look.key.size() + 2));

    std::string out = "{";
    text(out, "line", core::cp1251ToUtf8(journalLine));
    key(out, "number");
    out += std::to_string(number);
    key(out, "time");
    if (const auto record = core::parseJournalLine(journalLine)) {
        core::appendJsonString(out, isoLocalTime(record->when));
    } else {
        out += "null";
    }
    text(out, "port", core::cp1251ToUtf8(journalLine.substr(kTagAt, kTagLength)));
    text(out, "object", core::cp1251ToUtf8(core::account(*report)));
    text(out, "event", look.key);
    text(out, "text", look.category != 0 ? description : std::string());
    key(out, "category");
    out += std::to_string(look.category);
    key(out, "restore");
    out += look.restore ? "true" : "false";
    text(out, "group", core::cp1251ToUtf8(core::group(*report)));
    text(out, "zone", core::cp1251ToUtf8(core::zone(*report)));
    text(out, "address", address);
    if (!name.empty()) {
        text(out, core::namesAUser(look.key) ? "user_name" : "zone_name", name);
    }
    if (!links.empty()) {
        key(out, "links");
        std::vector<std::string> texts;
        for (const std::string& link : links) {
            texts.push_back(core::cp1251ToUtf8(link));
        }
        core::appendJsonStrings(out, texts);
    }
    out.push_back('}');
    return out;
}

std::string ackMessage(const core::AckRecord& record, std::string_view dispositionText)
{
    const std::optional<std::string> report = core::forwardedLine(record.journalLine);
    std::string out = "{";
    text(out, "acknowledged", isoLocalTime(record.acknowledged));
    text(out, "line", core::cp1251ToUtf8(record.journalLine));
    textOrNull(out, "object", report ? core::cp1251ToUtf8(core::account(*report)) : std::string());
    textOrNull(out, "event", report ? core::lookOfEvent(core::eventKey(*report)).key : std::string());
    key(out, "waited");
    out += std::to_string(record.waitedSeconds);
    textOrNull(out, "operator", record.operatorName);
    key(out, "disposition");
    out += record.disposition != 0 ? std::to_string(record.disposition) : std::string("null");
    textOrNull(out, "dispositionText", record.disposition != 0 ? dispositionText : std::string_view());
    textOrNull(out, "comment", record.comment);
    out.push_back('}');
    return out;
}

std::string objectStateMessage(std::string_view account, std::string_view address, std::optional<bool> lost,
                               std::string_view lastEvent)
{
    std::string out = "{";
    text(out, "object", core::cp1251ToUtf8(account));
    text(out, "address", address);
    if (lost) {
        text(out, "supervision", *lost ? "lost" : "heard");
    }
    key(out, "last");
    out += lastEvent;
    out.push_back('}');
    return out;
}

std::string queueMessage(const std::vector<core::QueuedAlarm>& queue)
{
    std::string out = "{\"count\":" + std::to_string(queue.size()) + ",\"alarms\":[";
    for (const core::QueuedAlarm& queued : std::span(queue).first(std::min(queue.size(), kQueueListed))) {
        const std::optional<std::string> report = core::forwardedLine(queued.alarm.journalLine);
        if (out.back() != '[') {
            out.push_back(',');
        }
        out.push_back('{');
        text(out, "line", core::cp1251ToUtf8(queued.alarm.journalLine));
        textOrNull(out, "object", report ? core::cp1251ToUtf8(core::account(*report)) : std::string());
        textOrNull(out, "event", report ? core::lookOfEvent(core::eventKey(*report)).text() : std::string());
        text(out, "since", isoLocalTime(queued.alarm.since));
        key(out, "priority");
        out += std::to_string(queued.priority);
        textOrNull(out, "held_by", queued.hold ? queued.hold->operatorName : std::string());
        textOrNull(out, "seat", queued.hold ? queued.hold->seat : std::string());
        out.push_back('}');
    }
    out += "]}";
    return out;
}

} // namespace dravnik::mqtt
