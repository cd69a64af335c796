#pragma once

#include "core/status_bar.h"

class QStatusBar;

namespace dravnik::app {

// The panels of the status bar (400, 300, 200 and 50 pixels wide, then the
// count of waiting alarms, shown only while any wait), each a label named
// "StatusBar1.PanelN" that follows the desk's panel text.
void bindStatusPanels(QStatusBar& bar, core::StatusBar& panels);

} // namespace dravnik::app
