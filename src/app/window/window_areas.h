#pragma once

class QPushButton;
class QWidget;

namespace dravnik::app {

class ControlBinding;

// The settings panel sGroupBoxTunes at the window's right edge: servers,
// receiver port, category filters, sounds, alarm acknowledgement, table
// files, retransmitter.
QWidget* buildSettingsPanel(ControlBinding& bind);

// The bottom bar sGroupBox5: auto-scroll, clear, acknowledge all, the
// history and report buttons, poll, the panel toggle and the command group that Ctrl+T
// shows, then the operator on duty.
QWidget* buildBottomBar(ControlBinding& bind, QPushButton* history, QPushButton* report, QWidget* onDuty);

} // namespace dravnik::app
