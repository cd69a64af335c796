#include "core/report_tally.h"

#include "core/event_look.h"

#include <algorithm>

namespace dravnik::core {
namespace {

constexpr std::string_view kCommunicationCode = "350";

bool isCommunication(const HistoryEvent& event)
{
    return event.port == "TST" && event.look.key.size() == 4 && event.look.key.substr(1) == kCommunicationCode;
}

// What the desk makes an operator acknowledge: alarms, troubles and its own
// schedule exceptions, never a restore.
bool waitsForOperator(const HistoryEvent& event)
{
    return !event.look.restore && (event.look.category == kAlarmCategory ||
                                   event.look.category == kTroubleCategory || event.port == "SCH");
}

bool isAlarm(const HistoryEvent& event) { return !event.look.restore && event.look.category == kAlarmCategory; }

} // namespace

DurationFigures durationFigures(std::vector<long long> seconds)
{
    DurationFigures figures;
    figures.count = static_cast<long long>(seconds.size());
    if (seconds.empty()) {
        return figures;
    }
    std::sort(seconds.begin(), seconds.end());
    figures.median = seconds[(seconds.size() - 1) / 2];
    // Nearest rank: the smallest value with at least 90 % of the cases at or below it.
    const std::size_t rank = (seconds.size() * 9 + 9) / 10;
    figures.p90 = seconds[rank - 1];
    figures.longest = seconds.back();
    return figures;
}

bool isFalseAlarmDisposition(std::string_view text)
{
    for (const std::string_view word : {"Хибн", "хибн", "ХИБН"}) {
        if (text.find(word) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

void ReportTally::add(const HistoryEvent& event)
{
    ReportFigures& f = m_figures;
    ++f.events;
    const int category = event.look.category >= 1 && event.look.category <= 6 ? event.look.category : 0;
    ++f.byCategory[static_cast<std::size_t>(category)];
    ++f.byHour[static_cast<std::size_t>(event.when.hour)][static_cast<std::size_t>(category)];
    if (!f.firstEvent) {
        f.firstEvent = event.when;
    }
    f.lastEvent = event.when;
    m_addresses.try_emplace(event.object, event.address);

    if (waitsForOperator(event)) {
        ++f.waiting;
        if (event.acknowledgement) {
            const AckRecord& ack = *event.acknowledgement;
            m_allTimes.push_back(ack.waitedSeconds);
            m_timesByOperator[ack.operatorName].push_back(ack.waitedSeconds);
            DispositionCount& disposition = m_dispositions[ack.disposition];
            disposition.number = ack.disposition;
            disposition.text = event.dispositionText;
            ++disposition.count;
        } else {
            ++f.neverAcknowledged;
        }
    }
    f.troubles += !event.look.restore && event.look.category == kTroubleCategory;
    if (isAlarm(event)) {
        ++f.alarms;
        ObjectFigures& object = m_objects[event.object];
        object.object = event.object;
        object.address = event.address;
        ++object.alarms;
        if (event.acknowledgement && isFalseAlarmDisposition(event.dispositionText)) {
            ++object.falseAlarms;
        }
    }
    if (isCommunication(event)) {
        const auto open = m_openLoss.find(event.object);
        if (!event.look.restore && open == m_openLoss.end()) {
            m_openLoss.emplace(event.object, f.losses.size());
            f.losses.push_back({event.object, event.when, std::nullopt, 0});
        } else if (event.look.restore && open != m_openLoss.end()) {
            SupervisionLoss& loss = f.losses[open->second];
            loss.restored = event.when;
            loss.seconds = secondsBetween(loss.lost, event.when);
            m_openLoss.erase(open);
        }
    }
    if (event.port == "SCH" && !event.look.restore) {
        f.scheduleExceptions.push_back({event.when, event.object, event.address, event.look.text(),
                                        event.acknowledgement});
    }
    if (m_keepEvents && f.objectEventCount++ < static_cast<long long>(kReportListLimit)) {
        f.objectEvents.push_back(event);
    }
}

ReportFigures ReportTally::finish(const LocalDateTime& periodEnd)
{
    ReportFigures f = std::move(m_figures);
    f.acknowledgement = durationFigures(std::move(m_allTimes));
    for (auto& [name, times] : m_timesByOperator) {
        f.operators.push_back({name, durationFigures(std::move(times))});
    }
    for (auto& [number, count] : m_dispositions) {
        f.dispositions.push_back(std::move(count));
    }

    std::vector<ObjectFigures> objects;
    objects.reserve(m_objects.size());
    for (auto& [name, object] : m_objects) {
        objects.push_back(std::move(object));
    }
    auto top = [&](long long ObjectFigures::*field) {
        std::vector<ObjectFigures> ranked;
        std::copy_if(objects.begin(), objects.end(), std::back_inserter(ranked),
                     [&](const ObjectFigures& o) { return o.*field > 0; });
        // Equal counts keep the objects' order, so the same files give the same report.
        std::stable_sort(ranked.begin(), ranked.end(),
                         [&](const ObjectFigures& a, const ObjectFigures& b) { return a.*field > b.*field; });
        ranked.resize(std::min(ranked.size(), kTopObjects));
        return ranked;
    };
    f.mostAlarms = top(&ObjectFigures::alarms);
    f.mostFalseAlarms = top(&ObjectFigures::falseAlarms);

    std::map<std::string, ObjectLosses> byObject;
    for (SupervisionLoss& loss : f.losses) {
        if (!loss.restored) {
            loss.seconds = std::max(0LL, secondsBetween(loss.lost, periodEnd));
        }
        ObjectLosses& object = byObject[loss.object];
        object.object = loss.object;
        object.address = m_addresses[loss.object];
        ++object.losses;
        object.totalSeconds += loss.seconds;
        object.longestSeconds = std::max(object.longestSeconds, loss.seconds);
        object.stillLost = object.stillLost || !loss.restored;
    }
    for (auto& [name, object] : byObject) {
        f.lossesByObject.push_back(std::move(object));
    }
    std::stable_sort(f.lossesByObject.begin(), f.lossesByObject.end(),
                     [](const ObjectLosses& a, const ObjectLosses& b) { return a.totalSeconds > b.totalSeconds; });
    m_figures = {};
    return f;
}

} // namespace dravnik::core
