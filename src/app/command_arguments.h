#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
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

// "dravnik COMMAND: TEXT" on standard error.
void tellError(std::string_view command, const std::string& text);

// Tells what was not understood, then the usage, on standard error; returns
// the exit status of a bad command line, 2.
int refuseCommandLine(std::string_view command, const std::string& error, const std::string& usage);

// The data folder --workdir names (empty: the current one); nullopt, after
// telling so, when it is not a folder.
std::optional<std::filesystem::path> dataFolder(std::string_view command, const std::string& workdir);

// A command of one action and no options but --workdir ("dravnik audit
// verify", "dravnik cards make"): its data folder, or the exit status to end
// with (0 after the usage was asked for, 1 no folder, 2 a command line it
// refuses, each told).
std::variant<std::filesystem::path, int> folderOfAction(std::string_view command, std::string_view action,
                                                        const std::vector<std::string>& arguments,
                                                        const std::string& usage);

} // namespace dravnik::app
