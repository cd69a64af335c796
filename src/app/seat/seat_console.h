#pragma once

#include "app/event_sink.h"
#include "app/command_input.h"
#include "app/seat/viewer_seat.h"

#include <QObject>

#include <string_view>

namespace dravnik::app {

// An operator seat without a window: the desk's protocol on standard input
// ("login NAME PASSWORD", "logout", "take ROW", "release ROW", "ack ROW
// [DISPOSITION [COMMENT...]]", "ack all ...", "card OBJECT", "step ROW
// STEP", "quit"), and the same JSON
// lines out as the headless console, plus "held" as alarms are taken and
// let go. The desk's refusals come out as errors.
class SeatConsole final : public QObject {
    Q_OBJECT

public:
    SeatConsole(ViewerSeat& seat, EventSink& sink);

    void start() { m_input.start(); }

Q_SIGNALS:
    void quitRequested();

private:
    void handleLine(std::string_view line);

    ViewerSeat& m_seat;
    EventSink& m_sink;
    CommandInput m_input;
};

} // namespace dravnik::app
