#pragma once

#include "core/journal.h"

#include <string>

namespace dravnik::core {

// Where a follower stood, kept across a restart: how many lines it had
// handled and the last of them, so that a journal which moved on since
// (emptied at noon, replaced) is told from one that only grew.
struct FollowerMark {
    int handled = 0;
    std::string lastLine;

    friend bool operator==(const FollowerMark&, const FollowerMark&) = default;
};

// Follows the journal line by line for whoever passes its lines on (the
// station's retransmitter, the MQTT publisher); they differ only in how a
// line is delivered and confirmed. The journal is the queue: the follower
// keeps only the index of the next line to hand over, and every line before
// it counts as handled, so nothing is lost while the far end is silent.
class JournalFollower final {
public:
    explicit JournalFollower(const Journal& journal) : m_journal(journal) {}

    // The index of the next line to hand over, counted from 0.
    int cursor() const { return m_cursor; }
    void setCursor(int cursor) { m_cursor = cursor; }

    // The journal holds another number of lines than have been handled:
    // more, or fewer when it was emptied.
    bool pending() const { return m_cursor != m_journal.lineCount(); }

    // The journal was emptied (moved into the day's history at noon, or its
    // list cleared by the operator's Escape): its next lines are handed over
    // from the first. True when the cursor went back to the start.
    bool restartIfEmptied();

    // Lines from the cursor to the journal's end (0 when it was emptied);
    // line(i) is the i-th of them.
    int available() const;
    std::string line(int offset = 0) const;

    // The line at the cursor is handled (delivered, confirmed or skipped).
    void advance() { ++m_cursor; }

    FollowerMark mark() const;
    // Goes on after the marked line when the journal still holds it in its
    // place; otherwise from the journal's first line. A line may then be
    // handed over twice, but none is skipped.
    void resume(const FollowerMark& mark);

private:
    const Journal& m_journal;
    int m_cursor = 0;
};

} // namespace dravnik::core
