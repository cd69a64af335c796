#include "app/shared_queue.h"

namespace dravnik::app {
namespace {

constexpr std::string_view kSlot = "priorities";

} // namespace

SharedQueue::SharedQueue(core::AlarmAcknowledgement& alarms, core::StatusWarnings& warnings, core::Defer defer,
                         std::function<void(const core::AlarmQueue&)> tell, std::filesystem::path prioritiesFile)
    : m_alarms(alarms), m_warnings(warnings), m_tell(std::move(tell)), m_prioritiesFile(std::move(prioritiesFile)),
      m_followSoon(std::move(defer), kTellDelayMilliseconds, [this] { follow(); })
{
    m_alarms.countChanged.connect([this](int) { m_followSoon.ask(); });
}

void SharedQueue::start()
{
    secondPassed();
    follow();
}

void SharedQueue::secondPassed()
{
    if (!m_prioritiesFile.refresh()) {
        return;
    }
    switch (m_prioritiesFile.state()) {
    case core::WatchedFile::State::Missing:
        m_priorities = {};
        m_warnings.clear(kSlot);
        break;
    case core::WatchedFile::State::Unreadable:
        // The last reading stands.
        m_warnings.set(kSlot, core::unreadableText(m_prioritiesFile));
        return;
    case core::WatchedFile::State::Read: {
        const core::PrioritiesReading reading = core::readAlarmPriorities(m_prioritiesFile.text());
        m_priorities = reading.priorities;
        m_warnings.set(kSlot, core::badLinesText(m_prioritiesFile, reading.badLines));
        break;
    }
    }
    m_followSoon.ask();
}

void SharedQueue::follow()
{
    m_queue.follow(m_alarms.waiting(), m_priorities);
    m_tell(m_queue);
}

} // namespace dravnik::app
