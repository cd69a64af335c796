#pragma once

#include "core/alarm_acknowledgement.h"
#include "core/alarm_priorities.h"
#include "core/alarm_queue.h"
#include "core/throttled_task.h"
#include "core/status_warnings.h"
#include "core/watched_file.h"

#include <filesystem>
#include <functional>
#include <string>

namespace dravnik::app {

inline constexpr std::string_view kHoldsFileName = "Holds.txt";

// The desk's waiting alarms as the one queue every operator position
// shares: ordered by the priorities of Priorities.txt (looked at once a
// second, like the other data files) and told to the seats: at once after
// an operator's take, release or acknowledgement, and after new alarms at
// once when it has been quiet, a flood of them costing one message per
// interval.
class SharedQueue final {
public:
    // The interval of a small queue; a long one is told less often (following
    // it costs time in proportion), up to once a second from 10,000 alarms.
    static constexpr int kTellIntervalMilliseconds = 100;
    static int tellIntervalFor(std::size_t waiting);

    SharedQueue(core::AlarmAcknowledgement& alarms, core::StatusWarnings& warnings, core::Defer defer,
                std::function<void(const core::AlarmQueue&)> tell, std::filesystem::path folder);

    // At start, once the alarms that waited are back: who held what when
    // the desk stopped holds it again.
    void start();
    void secondPassed();

    const core::AlarmQueue& queue() const { return m_queue; }

    // As AlarmQueue's, kept in Holds.txt before they are told; a hold that
    // cannot be kept is not given (FileError).
    core::AlarmQueue::Taking take(std::string_view journalLine, const core::AlarmHold& hold, std::string* heldBy);
    bool release(std::string_view journalLine, std::string_view seat);
    int releaseSeat(std::string_view seat);

private:
    void follow();
    void keepHolds(); // throws FileError

    core::AlarmAcknowledgement& m_alarms;
    core::StatusWarnings& m_warnings;
    std::function<void(const core::AlarmQueue&)> m_tell;
    core::WatchedFile m_prioritiesFile;
    std::filesystem::path m_holdsFile;
    core::AlarmPriorities m_priorities;
    core::AlarmQueue m_queue;
    core::ThrottledTask m_followSoon;
};

} // namespace dravnik::app
