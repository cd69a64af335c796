#pragma once

#include "core/controls.h"
#include "core/serial_port.h"
#include "core/sounds.h"
#include "core/status_warnings.h"
#include "receivers/line_framer.h"
#include "receivers/receiver_link.h"
#include "receivers/report_road.h"

namespace dravnik::receivers {

// The serial input of the group "COM-port приймач": an alarm receiver on a
// serial port writes report lines and heartbeats and waits for 0x06 after
// each. The port's quiet-gap chunks are cut into frames; a receiver that
// stops speaking after it has sent heartbeats is shown to the operator.
class SerialReceiver final {
public:
    static void defineControls(core::ControlSet& controls);

    // Listens to the port's chunks; the port must not outlive this object
    // while it can still deliver them.
    SerialReceiver(core::SerialPort& port, core::ControlSet& controls, core::SoundPlayer& sounds,
                   core::StatusWarnings& warnings, ReportRoad& road);

    // Opens (or reopens) the port selected in cbPort at the rate of
    // cbBaudRate and greets the receiver with "1". Throws core::SerialError
    // with the operator's message; nothing changes then.
    void ButtonStartClick();
    // Closes the port; on a closed port opens and closes it once, as the
    // operator's key expects (throws when it cannot be opened).
    void ButtonStopClick();
    void DisableSerialControls();
    void EnableSerialControls();
    // One chunk from the port: each report in it is journaled, answered and
    // shown, each heartbeat answered.
    void BComPort1RxChar();
    // The desk's one-second tick: watches the receiver's silence.
    void secondPassed();

    const ReceiverLink& link() const { return m_link; }

private:
    void forgetReceiver();

    core::SerialPort& m_port;
    core::ControlSet& m_controls;
    core::SoundPlayer& m_sounds;
    core::StatusWarnings& m_warnings;
    ReportRoad& m_road;
    core::Control& m_portList;
    core::Control& m_baudList;
    core::Control& m_start;
    core::Control& m_stop;
    bool m_started = false; // by the operator, and not stopped since
    LineFramer m_framer;
    ReceiverLink m_link;
};

} // namespace dravnik::receivers
