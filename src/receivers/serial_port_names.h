#pragma once

#include <string>
#include <vector>

namespace dravnik::receivers {

// The names for both port lists: the serial ports the system reports plus
// the names given on the command line (pseudo-terminals are not reported),
// each once, sorted as text without regard to case (COM1, COM10, COM2).
// Names are UTF-8.
std::vector<std::string> serialPortNames(const std::vector<std::string>& extraNames);

} // namespace dravnik::receivers
