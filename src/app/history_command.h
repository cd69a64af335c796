#pragma once

#include <string>
#include <vector>

namespace dravnik::app {

// "dravnik history ...": searches the journal and the history and prints
// what it finds on stdout, problems on stderr. It starts neither the desk
// nor any Qt application. Returns the exit status: 0 searched (also when
// nothing matched), 1 the journal files could not be read, 2 a bad command line.
int runHistoryCommand(const std::vector<std::string>& arguments);

} // namespace dravnik::app
