#pragma once

#include <string>
#include <vector>

namespace dravnik::app {

// "dravnik audit verify [--workdir DIR]": checks the chain of the action log.
// Returns 0 when it holds (and says how many lines it checked), 1 when a
// line is broken (and names the first) or the folder is missing, 2 for a
// bad command line.
int runAuditCommand(const std::vector<std::string>& arguments);

} // namespace dravnik::app
