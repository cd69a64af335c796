#pragma once

#include "core/clock.h"

#include <optional>

namespace dravnik::supervision {

// When the daily history is due. It falls due at the first tick at or after
// 12:00:00 whose previous tick came before it, because a busy machine can
// skip that exact second; it stays due for the rest of that day while the
// journal's followers are still forwarding; and it runs at most once per date, so
// a second tick in the same second or a clock set back can never write an
// emptied journal over the day's history.
class NoonSchedule final {
public:
    // The time the ticks started counting from.
    explicit NoonSchedule(const core::LocalDateTime& start);

    // Every tick, first thing, with the tick's time.
    void observe(const core::LocalDateTime& now);
    bool dueAt(const core::LocalDateTime& now) const;

    // An attempt clears the due day whatever its outcome: a failed one waits
    // for the next noon. Only a successful one marks its date as done.
    void attempted();
    void succeeded(const core::LocalDateTime& when);

private:
    core::LocalDateTime m_previous;
    std::optional<core::LocalDateTime> m_dueDay;
    std::optional<core::LocalDateTime> m_doneDay;
};

} // namespace dravnik::supervision
