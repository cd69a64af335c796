#pragma once

#include "core/clock.h"
#include "core/history_search.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace dravnik::core {

// How long something took, in whole seconds, over a set of cases.
struct DurationFigures {
    long long count = 0;
    long long median = 0; // the lower middle of an even count
    long long p90 = 0;    // the nearest rank: 90 % took at most this long
    long long longest = 0;
};

DurationFigures durationFigures(std::vector<long long> seconds);

struct OperatorFigures {
    std::string name; // UTF-8; empty: acknowledged with nobody signed in
    DurationFigures times;
};

struct ObjectFigures {
    std::string object;  // UTF-8, as the table shows it
    std::string address; // from Objects.txt as it is now
    long long alarms = 0;
    long long falseAlarms = 0;
};

struct SupervisionLoss {
    std::string object;
    LocalDateTime lost;
    std::optional<LocalDateTime> restored; // none: not heard again within the period
    long long seconds = 0;                 // to the restore, or to the period's end
};

struct ObjectLosses {
    std::string object;
    std::string address;
    long long losses = 0;
    long long totalSeconds = 0;
    long long longestSeconds = 0;
    bool stillLost = false; // at the period's end
};

struct ScheduleException {
    LocalDateTime when;
    std::string object;
    std::string address;
    std::string text; // the event as the table shows it
    std::optional<AckRecord> acknowledgement;
};

struct DispositionCount {
    int number = 0;   // 0: acknowledged without one
    std::string text; // as the list has it now; empty for 0 or a number no longer in it
    long long count = 0;
};

// Everything a report shows, worked out from the events of its period.
struct ReportFigures {
    long long events = 0;
    long long alarms = 0;   // restores left out
    long long troubles = 0; // the same
    std::array<long long, 7> byCategory{};                 // index: category, 0 for none of the six
    std::array<std::array<long long, 7>, 24> byHour{};     // [hour of day][category]
    long long waiting = 0;            // alarms, troubles and schedule exceptions, which wait for an operator
    long long neverAcknowledged = 0;  // of those, with no acknowledgement on record
    DurationFigures acknowledgement;  // time to acknowledge, over all operators
    std::vector<OperatorFigures> operators; // by name
    std::vector<DispositionCount> dispositions; // by number
    std::vector<ObjectFigures> mostAlarms;      // most first, at most kTopObjects
    std::vector<ObjectFigures> mostFalseAlarms; // the same by false alarms; only objects with any
    std::vector<SupervisionLoss> losses;        // in time order
    std::vector<ObjectLosses> lossesByObject;   // the longest total first
    std::vector<ScheduleException> scheduleExceptions; // in time order
    // When the report is about one object: its first kReportListLimit events, and how many there were.
    std::vector<HistoryEvent> objectEvents;
    long long objectEventCount = 0;
    std::optional<LocalDateTime> firstEvent, lastEvent;
};

inline constexpr std::size_t kTopObjects = 10;
// At most this many lines in a list of single cases (losses, exceptions,
// an object's events); a report says when there were more.
inline constexpr std::size_t kReportListLimit = 5000;

// Whether a disposition's text says the alarm was false ("Хибна тривога").
bool isFalseAlarmDisposition(std::string_view text);

// Takes the events of a report's period in journal order and works out its
// figures. A communication loss (the desk's own "TST" E350) lasts to the
// object's restore (R350) or, when none comes, to periodEnd.
class ReportTally final {
public:
    explicit ReportTally(bool keepEvents) : m_keepEvents(keepEvents) {}

    void add(const HistoryEvent& event);
    ReportFigures finish(const LocalDateTime& periodEnd);

private:
    bool m_keepEvents;
    ReportFigures m_figures;
    std::vector<long long> m_allTimes;
    std::map<std::string, std::vector<long long>> m_timesByOperator;
    std::map<int, DispositionCount> m_dispositions;
    std::map<std::string, ObjectFigures> m_objects;
    std::map<std::string, std::size_t> m_openLoss; // object -> index in m_figures.losses
    std::map<std::string, std::string> m_addresses;
};

} // namespace dravnik::core
