#pragma once

#include <QFont>

namespace dravnik::app {

// Tahoma 8, the desk's font; where it is not installed, the narrow sans
// font closest to it, so that captions fit the designed sizes.
QFont deskFont();

} // namespace dravnik::app
