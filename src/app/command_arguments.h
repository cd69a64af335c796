#pragma once

#include <string>
#include <vector>

namespace dravnik::app {

// The command line after "dravnik operators" or "dravnik audit": words in
// their order, and the options these commands share.
struct CommandArguments {
    std::vector<std::string> words; // options and their values left out
    std::string workdir;            // empty: the current folder
    std::string role;               // empty: not given
    bool help = false;
    std::string error; // non-empty: the command line was not understood (Ukrainian)
};

// --role is an option only where roleAllowed.
CommandArguments parseCommandArguments(const std::vector<std::string>& arguments, bool roleAllowed);

} // namespace dravnik::app
