#include "app/command_arguments.h"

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

} // namespace dravnik::app
