#include "core/schedule_rule.h"

#include <algorithm>

namespace dravnik::core {
namespace {

constexpr long long kDay = 86400;
// How far back a console down for a while still looks for a missed deadline.
constexpr long long kLookBack = 8 * kDay;

using Intervals = std::vector<std::pair<long long, long long>>;

const std::pair<long long, long long>* containing(const Intervals& intervals, long long moment)
{
    for (const auto& interval : intervals) {
        if (interval.first <= moment && moment < interval.second) {
            return &interval;
        }
    }
    return nullptr;
}

} // namespace

std::optional<bool> openingOrClosing(std::string_view shownKey)
{
    if (shownKey.size() != 4 || shownKey[1] != '4' || (shownKey[2] != '0' && shownKey[2] != '4')) {
        return std::nullopt;
    }
    if (shownKey[0] == 'E') {
        return true;
    }
    if (shownKey[0] == 'R') {
        return false;
    }
    return std::nullopt;
}

std::vector<ScheduleEvent> scheduleArming(ScheduleState& state, bool opened, long long when,
                                          const OpeningSchedule& schedule, const std::set<CalendarDate>& holidays)
{
    std::vector<ScheduleEvent> events;
    const ScheduleState::Arming now = opened ? ScheduleState::Arming::Disarmed : ScheduleState::Arming::Armed;
    if (state.arming == now) {
        return events; // a repeat of the same state says nothing new
    }
    state.arming = now;
    state.since = when;
    if (opened) {
        if (state.failedToOpen) {
            state.failedToOpen = false;
            events.push_back({"R453", when});
        }
        const long long tolerance = schedule.toleranceMinutes * 60LL;
        const Intervals open = openIntervals(schedule, holidays, when - kDay, when + kDay + tolerance);
        const bool inOrder = std::any_of(open.begin(), open.end(), [&](const auto& interval) {
            return interval.first - tolerance <= when && when < interval.second;
        });
        if (!inOrder) {
            events.push_back({"E451", when});
        }
    } else if (state.failedToClose) {
        state.failedToClose = false;
        events.push_back({"R454", when});
    }
    return events;
}

std::vector<ScheduleEvent> scheduleTick(ScheduleState& state, long long now, const OpeningSchedule& schedule,
                                        const std::set<CalendarDate>& holidays)
{
    std::vector<ScheduleEvent> events;
    const long long tolerance = schedule.toleranceMinutes * 60LL;
    const Intervals open = openIntervals(schedule, holidays, now - kLookBack, now + kDay);
    if (state.arming == ScheduleState::Arming::Disarmed && !state.failedToClose) {
        // The last window that ended, with its tolerance, while the object was
        // open, and was not followed within the tolerance by the next one.
        for (std::size_t i = open.size(); i-- > 0;) {
            const long long end = open[i].second;
            const bool nextSoon = i + 1 < open.size() && open[i + 1].first <= end + tolerance;
            if (end + tolerance > now || nextSoon) {
                continue;
            }
            if (state.since <= end && state.closeDeadline != end) {
                state.failedToClose = true;
                state.closeDeadline = end;
                events.push_back({"E454", end + tolerance});
            }
            break;
        }
    }
    if (state.arming == ScheduleState::Arming::Armed && schedule.openCheck && !state.failedToOpen) {
        const auto* window = containing(open, now);
        if (window != nullptr && window->first + tolerance <= now && state.since <= window->first &&
            state.openDeadline != window->first) {
            state.failedToOpen = true;
            state.openDeadline = window->first;
            events.push_back({"E453", window->first + tolerance});
        }
    }
    return events;
}

} // namespace dravnik::core
