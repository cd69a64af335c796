#include "app/command_arguments.h"

#include <cstdio>
#include <system_error>

namespace dravnik::app {

CommandArguments parseCommandArguments(const std::vector<std::string>& arguments, bool roleAllowed)
{
    CommandArguments parsed;
    for (std::size_t i = 0; i < arguments.size() && parsed.error.empty(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            parsed.help = true;
        } else if (argument == "--workdir" || (argument == "--role" && roleAllowed)) {
            if (i + 1 >= arguments.size() || arguments[i + 1].empty()) {
                parsed.error = argument + ": потрібне значення";
            } else {
                (argument == "--workdir" ? parsed.workdir : parsed.role) = arguments[++i];
            }
        } else if (argument.starts_with("-")) {
            parsed.error = "невідомий параметр: " + argument;
        } else {
            parsed.words.push_back(argument);
        }
    }
    return parsed;
}

void tellError(std::string_view command, const std::string& text)
{
    std::fprintf(stderr, "dravnik %.*s: %s\n", static_cast<int>(command.size()), command.data(), text.c_str());
}

int refuseCommandLine(std::string_view command, const std::string& error, const std::string& usage)
{
    tellError(command, error);
    std::fputs(usage.c_str(), stderr);
    return 2;
}

std::optional<std::filesystem::path> dataFolder(std::string_view command, const std::string& workdir)
{
    const std::filesystem::path folder = workdir.empty() ? std::string(".") : workdir;
    std::error_code missing;
    if (!std::filesystem::is_directory(folder, missing)) {
        tellError(command, "теки немає: " + folder.string());
        return std::nullopt;
    }
    return folder;
}

std::variant<std::filesystem::path, int> folderOfAction(std::string_view command, std::string_view action,
                                                        const std::vector<std::string>& arguments,
                                                        const std::string& usage)
{
    const CommandArguments parsed = parseCommandArguments(arguments, false);
    if (parsed.help) {
        std::fputs(usage.c_str(), stdout);
        return 0;
    }
    std::string error = parsed.error;
    if (error.empty() && (parsed.words.size() != 1 || parsed.words.front() != action)) {
        error = parsed.words.empty() ? "потрібна дія: " + std::string(action) : "невідома дія: " + parsed.words.front();
    }
    if (!error.empty()) {
        return refuseCommandLine(command, error, usage);
    }
    if (std::optional<std::filesystem::path> folder = dataFolder(command, parsed.workdir)) {
        return *std::move(folder);
    }
    return 1;
}

} // namespace dravnik::app
