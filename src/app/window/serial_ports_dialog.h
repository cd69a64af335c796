#pragma once

#include <string>
#include <vector>

class QWidget;

namespace dravnik::app {

// A small window listing the serial ports found: name, description,
// manufacturer and whether the port can be opened now. It does not hold
// the desk up: the operator closes it when done.
void showSerialPortsDialog(QWidget* parent, const std::vector<std::string>& extraPorts);

} // namespace dravnik::app
