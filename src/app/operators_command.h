#pragma once

#include <string>
#include <vector>

namespace dravnik::app {

// "dravnik operators add|passwd|role|remove|list ...": manages Operators.txt
// of a data folder without starting the console. Each change is written to
// the action log first, as done from the command line. Returns the exit
// status: 0 done, 1 a file could not be read or written, 2 the command
// cannot be done as given (a bad option or name, an unknown or existing
// operator, a refused password).
int runOperatorsCommand(const std::vector<std::string>& arguments);

} // namespace dravnik::app
