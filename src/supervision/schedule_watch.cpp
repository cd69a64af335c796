#include "supervision/schedule_watch.h"

#include "core/durable_file.h"
#include "core/report_line.h"

namespace dravnik::supervision {
namespace {

constexpr std::string_view kArmingSlot = "arming";
constexpr std::string_view kHolidaysSlot = "holidays";

} // namespace

ScheduleWatch::ScheduleWatch(const core::CardBook& cards, core::Journal& journal, core::EventDecoder& decoder,
                             core::ReportGuard& guard, core::StatusWarnings& warnings, const core::Clock& clock,
                             std::filesystem::path folder)
    : m_cards(cards), m_journal(journal), m_decoder(decoder), m_guard(guard), m_warnings(warnings), m_clock(clock),
      m_armingPath(folder / core::kArmingFileName), m_holidaysFile(folder / kHolidaysFileName)
{
}

void ScheduleWatch::load()
{
    // Unreadable: nothing is known, no exception is raised until the
    // objects report again, and what they report then replaces the file.
    core::WatchedFile file(m_armingPath);
    core::refreshReading(file, m_warnings, kArmingSlot, [this](const std::string& text) {
        core::ArmingReading reading = core::readArmingStates(text);
        m_states = std::move(reading.states);
        return reading.badLines;
    });
    readHolidays();
}

void ScheduleWatch::readHolidays()
{
    core::refreshReading(m_holidaysFile, m_warnings, kHolidaysSlot, [this](const std::string& text) {
        core::HolidaysReading reading = core::readHolidays(text);
        m_holidays = std::move(reading.dates);
        return reading.badLines;
    });
}

void ScheduleWatch::reported(const std::vector<std::string>& lines)
{
    const long long when = core::calendarSeconds(m_journal.lastAppendTime());
    for (const std::string& line : lines) {
        const std::optional<bool> opened = core::openingOrClosing(core::shownEventKey(line));
        if (!opened) {
            continue;
        }
        const std::string account(core::account(line));
        const std::string number = core::cardNumber(account);
        core::ArmingRecord& record = m_states[number];
        const core::ArmingRecord before = record;
        record.account = account;
        if (const core::OpeningSchedule* schedule = m_cards.scheduleOf(account)) {
            for (const core::ScheduleEvent& event :
                 core::scheduleArming(record.state, *opened, when, *schedule, m_holidays)) {
                m_raised.push_back({account, event, false});
            }
        } else {
            // Known for the day the card gives a schedule; nothing to check yet.
            const auto arming = *opened ? core::ScheduleState::Arming::Disarmed : core::ScheduleState::Arming::Armed;
            if (record.state.arming != arming) {
                record.state = {.arming = arming, .since = when};
            }
        }
        m_unsaved = m_unsaved || !(record == before);
    }
    save();
    journalRaised();
}

void ScheduleWatch::secondPassed()
{
    readHolidays();
    if (m_guard.held()) {
        return;
    }
    const long long now = core::calendarSeconds(m_clock.now());
    m_cards.forEachSchedule([&](const std::string& number, const core::OpeningSchedule& schedule) {
        const auto it = m_states.find(number);
        if (it == m_states.end()) {
            return;
        }
        const std::vector<core::ScheduleEvent> events = core::scheduleTick(it->second.state, now, schedule, m_holidays);
        for (const core::ScheduleEvent& event : events) {
            m_raised.push_back({it->second.account, event, true});
            m_unsaved = true;
        }
    });
    save();
    journalRaised();
}

void ScheduleWatch::journalRaised()
{
    if (m_raised.empty() || !m_guard.tryAcquire()) {
        return;
    }
    const core::ReportGuard::Hold hold(m_guard);
    std::size_t done = 0;
    try {
        for (; done < m_raised.size(); ++done) {
            const Raised& raised = m_raised[done];
            const std::string line = core::makeSystemLine(raised.account, raised.event.key[0],
                                                          std::string_view(raised.event.key).substr(1));
            const std::string_view prefix = core::journalPrefix(core::PortTag::Sch);
            if (raised.late) {
                const core::LocalDateTime at = core::fromCalendarSeconds(raised.event.at);
                m_journal.JournalAppendAt(prefix, line, at);
                m_decoder.AddEventAt(core::PortTag::Sch, line, at);
            } else {
                m_journal.JournalAppend(prefix, line);
                m_decoder.AddEvent(core::PortTag::Sch, line);
            }
        }
    } catch (const std::exception&) {
        // The journal shows its own trouble; what was not journaled comes
        // again on the next tick.
    }
    m_raised.erase(m_raised.begin(), m_raised.begin() + static_cast<std::ptrdiff_t>(done));
}

void ScheduleWatch::save()
{
    if (!m_unsaved) {
        return;
    }
    try {
        core::replaceFileDurably(m_armingPath, core::writeArmingStates(m_states));
        m_unsaved = false;
        m_warnings.clear(kArmingSlot);
    } catch (const core::FileError& error) {
        m_warnings.set(kArmingSlot, std::string(core::kArmingFileName) + " не записується: " + error.what());
    }
}

} // namespace dravnik::supervision
