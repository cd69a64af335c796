#include "supervision/noon_schedule.h"

namespace dravnik::supervision {
namespace {

core::LocalDateTime dayOf(const core::LocalDateTime& t) { return {t.year, t.month, t.day, 0, 0, 0}; }

core::LocalDateTime noonOf(const core::LocalDateTime& t) { return {t.year, t.month, t.day, 12, 0, 0}; }

} // namespace

NoonSchedule::NoonSchedule(const core::LocalDateTime& start) : m_previous(start) {}

void NoonSchedule::observe(const core::LocalDateTime& now)
{
    const core::LocalDateTime noon = noonOf(now);
    if (m_previous < noon && noon <= now && m_doneDay != dayOf(now)) {
        m_dueDay = dayOf(now);
    }
    m_previous = now;
}

bool NoonSchedule::dueAt(const core::LocalDateTime& now) const { return m_dueDay == dayOf(now); }

void NoonSchedule::attempted() { m_dueDay.reset(); }

void NoonSchedule::succeeded(const core::LocalDateTime& when) { m_doneDay = dayOf(when); }

} // namespace dravnik::supervision
