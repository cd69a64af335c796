#pragma once

#include "core/status_bar.h"

class QStatusBar;

namespace dravnik::app {

// The four panels of the status bar (400, 300, 200 and 50 pixels wide), each
// a label named "StatusBar1.PanelN" that follows the desk's panel text.
void bindStatusPanels(QStatusBar& bar, core::StatusBar& panels);

} // namespace dravnik::app
