#pragma once

#include "core/status_bar.h"

class QStatusBar;

namespace dravnik::app {

// The panels of the status bar (400, 300, 200 and 50 pixels wide as
// designed, then the count of waiting alarms, shown only while any wait),
// each a label named "StatusBar1.PanelN" that follows the desk's panel text,
// once a frame.
// A panel never hides part of its text: where the bar is short, the designed
// widths give way down to the texts, and the warnings take what is left,
// ending in "…" with the whole text in their tooltip.
void bindStatusPanels(QStatusBar& bar, core::StatusBar& panels);

} // namespace dravnik::app
