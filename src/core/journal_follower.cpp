#include "core/journal_follower.h"

namespace dravnik::core {

bool JournalFollower::restartIfEmptied()
{
    if (m_journal.lineCount() < m_cursor) {
        m_cursor = 0;
        return true;
    }
    return false;
}

int JournalFollower::available() const
{
    const int count = m_journal.lineCount();
    return count > m_cursor ? count - m_cursor : 0;
}

std::string JournalFollower::line(int offset) const { return m_journal.line(m_cursor + offset); }

FollowerMark JournalFollower::mark() const
{
    if (m_cursor <= 0 || m_cursor > m_journal.lineCount()) {
        return {};
    }
    return {m_cursor, line(-1)};
}

void JournalFollower::resume(const FollowerMark& mark)
{
    const bool inPlace = mark.handled > 0 && mark.handled <= m_journal.lineCount() &&
                         m_journal.line(mark.handled - 1) == mark.lastLine;
    m_cursor = inPlace ? mark.handled : 0;
}

} // namespace dravnik::core
