#pragma once

#include <string>
#include <vector>

class QWidget;

namespace dravnik::app {

// What the port labels open: the system's device manager on Windows,
// elsewhere a list of the serial ports found (with the names given on the
// command line). The outcome is not examined.
void openDeviceManager(QWidget* parent, const std::vector<std::string>& extraPorts);

} // namespace dravnik::app
