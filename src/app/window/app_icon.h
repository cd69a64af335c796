#pragma once

#include <QIcon>

namespace dravnik::app {

// The program's own icon (a red beacon sending signals), for the window,
// the taskbar and the tray, in every size it is drawn in.
QIcon appIcon();

} // namespace dravnik::app
