#include "app/shared_queue.h"

#include "core/durable_file.h"

#include <algorithm>

namespace dravnik::app {
namespace {

constexpr std::string_view kSlot = "priorities";
constexpr std::string_view kHoldsSlot = "holds";

} // namespace

SharedQueue::SharedQueue(core::AlarmAcknowledgement& alarms, core::StatusWarnings& warnings, core::Defer defer,
                         std::function<void(const core::AlarmQueue&)> tell, std::filesystem::path folder)
    : m_alarms(alarms), m_warnings(warnings), m_tell(std::move(tell)),
      m_prioritiesFile(folder / core::kPrioritiesFileName), m_holdsFile(folder / kHoldsFileName),
      m_followSoon(std::move(defer), kTellIntervalMilliseconds, [this] { follow(); })
{
    m_alarms.countChanged.connect([this](int) { m_followSoon.ask(); });
    // What operators do comes at a human pace and is told at once, as takes
    // and releases are; only the panels' floods wait for the interval.
    m_alarms.settled.connect([this] { follow(); });
}

void SharedQueue::start()
{
    core::WatchedFile holds(m_holdsFile);
    holds.refresh();
    m_queue.restoreHolds(holds.text());
    secondPassed();
    follow();
}

void SharedQueue::secondPassed()
{
    const bool read = core::refreshReading(m_prioritiesFile, m_warnings, kSlot, [this](const std::string& text) {
        core::PrioritiesReading reading = core::readAlarmPriorities(text);
        m_priorities = reading.priorities;
        return reading.badLines;
    });
    if (read) {
        m_followSoon.ask();
    }
}

int SharedQueue::tellIntervalFor(std::size_t waiting)
{
    return static_cast<int>(std::clamp<std::size_t>(waiting / 10, kTellIntervalMilliseconds, 1000));
}

void SharedQueue::follow()
{
    const std::string holdsBefore = m_queue.holdsText();
    m_queue.follow(m_alarms.waiting(), m_priorities);
    if (m_queue.holdsText() != holdsBefore) {
        try {
            keepHolds();
        } catch (const core::FileError& error) {
            // The holds of acknowledged alarms are gone from the queue either way.
            m_warnings.set(kHoldsSlot, error.what());
        }
    }
    m_tell(m_queue);
    m_followSoon.setInterval(tellIntervalFor(m_queue.ordered().size()));
}

core::AlarmQueue::Taking SharedQueue::take(std::string_view journalLine, const core::AlarmHold& hold,
                                           std::string* heldBy)
{
    core::AlarmQueue taken = m_queue;
    const core::AlarmQueue::Taking outcome = taken.take(journalLine, hold, heldBy);
    if (outcome == core::AlarmQueue::Taking::Taken) {
        std::swap(m_queue, taken);
        try {
            keepHolds();
        } catch (const core::FileError&) {
            std::swap(m_queue, taken);
            throw;
        }
        m_tell(m_queue);
    }
    return outcome;
}

bool SharedQueue::release(std::string_view journalLine, std::string_view seat)
{
    if (!m_queue.release(journalLine, seat)) {
        return false;
    }
    follow();
    return true;
}

int SharedQueue::releaseSeat(std::string_view seat)
{
    const int released = m_queue.releaseSeat(seat);
    if (released > 0) {
        follow();
    }
    return released;
}

void SharedQueue::keepHolds()
{
    core::replaceFileDurably(m_holdsFile, m_queue.holdsText());
    m_warnings.clear(kHoldsSlot);
}

} // namespace dravnik::app
