#pragma once

#include "core/ack_log.h"
#include "core/alarm_acknowledgement.h"
#include "core/awaiting_file.h"
#include "core/deferred_task.h"
#include "core/event_decoder.h"
#include "core/journal.h"
#include "core/status_warnings.h"

#include <vector>

namespace dravnik::core {

// Keeps the waiting alarms across a stop, a crash or a power cut. The
// journal is on disk before any report counts, so it is the source: the
// snapshot in Awaiting.txt says what waited and how far into the journal it
// had seen, and lines journaled after that mark are looked at again at the
// next start, as they were looked at when they came. The snapshot follows
// a new alarm within a second, an acknowledgement at once (after Acks.txt),
// and the noon move before the journal is emptied; acknowledgements that
// reached Acks.txt and not the snapshot are taken off again at start.
class AwaitingKeeper final {
public:
    static constexpr int kSaveDelayMilliseconds = 1000;

    AwaitingKeeper(AlarmAcknowledgement& alarms, EventDecoder& decoder, Journal& journal, const AckLog& acks,
                   AwaitingFile file, StatusWarnings& warnings, Defer defer);

    // At start, once the journal is loaded and the settings restored: every
    // alarm that waited is back on a row of its own with its own time,
    // counted, and the operator is called.
    void restore();
    // What waits now, with the journal's mark; throws FileError.
    void save();

private:
    FollowerMark journalMark();
    std::vector<AwaitingAlarm> journaledSince(const FollowerMark& mark) const;
    std::vector<std::string> acknowledgedLines() const;
    void saveOrWarn();

    AlarmAcknowledgement& m_alarms;
    EventDecoder& m_decoder;
    Journal& m_journal;
    const AckLog& m_acks;
    AwaitingFile m_file;
    StatusWarnings& m_warnings;
    DeferredTask m_saveSoon;
    FollowerMark m_mark; // the journal's end as last seen whole
};

} // namespace dravnik::core
