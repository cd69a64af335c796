#pragma once

#include "core/ack_log.h"
#include "core/ack_record.h"
#include "core/awaiting_file.h"
#include "core/clock.h"
#include "core/controls.h"
#include "core/event_decoder.h"
#include "core/event_table.h"
#include "core/journal.h"
#include "core/signal.h"
#include "core/sounds.h"
#include "core/status_bar.h"

#include <cstdint>
#include <string>
#include <vector>

namespace dravnik::core {

// Who acknowledges an alarm and what was done about it.
struct AckNote {
    std::string operatorName; // empty: nobody signed in
    int disposition = 0;      // 0: none given
    std::string comment;
};

// Alarms the operator must acknowledge. While "CB_AlarmAck" is on, every
// shown alarm (category 1) and trouble (category 3, a supervision loss too)
// waits from the moment its row appears: the row is marked, the status bar
// counts the waiting ones, and the alarm sound (the fault sound when only
// troubles wait) comes again every "Edit_AckRepeat" seconds. Restores and
// hidden categories never wait. An acknowledgement is on record in Acks.txt
// before it takes effect. Rows dropped from the table, or cleared or replaced
// by a table file, do not acknowledge anything: their alarms stay counted
// until "acknowledge all".
class AlarmAcknowledgement final {
public:
    // CB_AlarmAck, Edit_AckRepeat, CB_RaiseOnAlarm and BT_AckAll.
    static void defineControls(ControlSet& controls);

    // The controls must hold the decoder's and this class's; "BT_AckAll" is
    // enabled exactly while an alarm waits.
    AlarmAcknowledgement(EventTable& table, const Journal& journal, AckLog& log, const Clock& clock,
                         SoundPlayer& sounds, StatusBar& status, ControlSet& controls);

    // For the decoder's eventShown. A restored row is the restorer's to mark.
    void eventShown(const ShownEvent& event);

    // Whether a shown event of this kind starts to wait now.
    bool waitsFor(PortTag tag, int category, bool restore) const;
    // An alarm that waited when the console last stopped waits again, on
    // its row (0 when it has none in the table). It waits whatever the
    // settings say now: it waited before.
    void restore(const AwaitingAlarm& alarm, int row);
    // Plays the call (alarm sound, or the fault sound when only troubles
    // wait) now, and the repeats count from now.
    void callOperator();
    // What waits now, oldest first.
    std::vector<AwaitingAlarm> waiting() const;

    // False when the row waits for nothing. Throws FileError when the record
    // cannot be written; the alarm then still waits.
    bool acknowledgeRow(int row, const AckNote& note = {});
    // The same for the waiting alarm of a journal line (the oldest, where
    // several wait with the same line), with or without a row: as a seat
    // away from the table names it.
    bool acknowledgeLine(std::string_view journalLine, const AckNote& note = {});
    // Every waiting alarm, in one write; returns how many. Throws FileError
    // as above, and then none is acknowledged.
    int acknowledgeAll(const AckNote& note = {});
    // The journal line of a row's waiting alarm; empty when it waits for nothing.
    std::string waitingLine(int row) const;

    // Step `step` (from 1) of the plan for the row's waiting alarm was done
    // now; a step done before keeps its first time. False when the row waits
    // for nothing.
    bool tickStep(int row, int step);
    // The steps done for the row's waiting alarm, in the order done.
    std::vector<int> stepsDone(int row) const;
    // The same for the waiting alarm of a journal line (the oldest, where
    // several wait with the same line), as a seat away from the table names it.
    bool tickStepOf(std::string_view journalLine, int step);
    std::vector<int> stepsDoneOf(std::string_view journalLine) const;
    bool waits(std::string_view journalLine) const;
    // Where no action log keeps the steps: each acknowledgement's comment
    // ends with them and their times ("кроки плану: 1 о 18:31:02, 2 о ...").
    void keepStepsInComments(bool keep) { m_stepsInComments = keep; }

    int awaitingCount() const { return static_cast<int>(m_awaiting.size()); }

    // The one-second tick: calls the operator again when the period is up.
    void second();

    // (row, record) for each acknowledgement; row 0 when it has left the table.
    Signal<int, const AckRecord&> acknowledged;
    Signal<int> countChanged;
    // Once for every acknowledgement put on record (one row, or all).
    Signal<> settled;
    // A newly shown alarm or trouble started to wait.
    Signal<> started;

private:
    struct Awaiting {
        std::uint64_t id;
        bool alarm; // else a trouble
        std::string journalLine;
        LocalDateTime shownAt;
        std::vector<std::pair<int, LocalDateTime>> steps; // done, in order
    };

    std::string journalLineOf(const ShownEvent& event) const;
    AckRecord recordOf(const Awaiting& awaiting, const LocalDateTime& now, const AckNote& note) const;
    std::vector<Awaiting>::const_iterator waitingOn(int row) const;
    std::vector<Awaiting>::const_iterator waitingWith(std::string_view journalLine) const;
    bool tickStep(std::vector<Awaiting>::const_iterator found, int step);
    static std::vector<int> stepsOf(std::vector<Awaiting>::const_iterator found);
    void acknowledge(std::vector<Awaiting>::const_iterator found, int row, const AckNote& note);
    int repeatSeconds() const;
    void showCount();

    EventTable& m_table;
    const Journal& m_journal;
    AckLog& m_log;
    const Clock& m_clock;
    SoundPlayer& m_sounds;
    StatusBar& m_status;
    ControlSet& m_controls;
    const Control& m_enabled;
    const Control& m_repeat;
    const Control& m_soundsOn;
    Control& m_ackAll;
    std::vector<Awaiting> m_awaiting; // oldest first
    std::uint64_t m_nextId = 1;
    LocalDateTime m_lastCall;
    bool m_stepsInComments = false;
};

} // namespace dravnik::core
