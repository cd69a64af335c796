#include "app/headless_command.h"

#include <charconv>

namespace dravnik::app {
namespace {

std::string_view firstWord(std::string_view& rest)
{
    const auto space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view{} : rest.substr(space + 1);
    return word;
}

bool onlyOneWord(std::string_view rest) { return rest.find_first_not_of(' ') == std::string_view::npos; }

} // namespace

HeadlessCommand parseHeadlessCommand(std::string_view line)
{
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) {
        line.remove_suffix(1);
    }
    if (line.find_first_not_of(" \t") == std::string_view::npos) {
        return BlankLine{};
    }
    std::string_view rest = line;
    const std::string_view verb = firstWord(rest);

    if (verb == "set") {
        const std::string_view target = firstWord(rest);
        const auto dot = target.find('.');
        if (dot == std::string_view::npos || dot == 0 || dot + 1 == target.size()) {
            return CommandError{"set needs NAME.PROPERTY and a value"};
        }
        return SetCommand{std::string(target.substr(0, dot)), std::string(target.substr(dot + 1)), std::string(rest)};
    }
    if (verb == "click" || verb == "key") {
        const std::string_view name = firstWord(rest);
        if (name.empty() || !onlyOneWord(rest)) {
            return CommandError{std::string(verb) + " needs exactly one name"};
        }
        if (verb == "click") {
            return ClickCommand{std::string(name)};
        }
        return KeyCommand{std::string(name)};
    }
    if (verb == "answer") {
        if (rest == "yes" || rest == "no") {
            return AnswerCommand{rest == "yes"};
        }
        return CommandError{"answer takes yes or no"};
    }
    if (verb == "file") {
        if (rest.empty()) {
            return CommandError{"file takes a path or cancel"};
        }
        if (rest == "cancel") {
            return FileCommand{std::nullopt};
        }
        return FileCommand{std::string(rest)};
    }
    if (verb == "get") {
        const std::string_view name = firstWord(rest);
        if (name.empty() || !onlyOneWord(rest)) {
            return CommandError{"get needs exactly one name"};
        }
        const auto dot = name.find('.');
        return GetCommand{std::string(name), std::string(name.substr(0, dot)),
                          dot == std::string_view::npos ? std::string{} : std::string(name.substr(dot + 1))};
    }
    if (verb == "ack") {
        const std::string_view target = firstWord(rest);
        if (!onlyOneWord(rest)) {
            return CommandError{"ack takes a row number or all"};
        }
        if (target == "all") {
            return AckCommand{std::nullopt};
        }
        int row = 0;
        const auto [end, error] = std::from_chars(target.data(), target.data() + target.size(), row);
        if (target.empty() || error != std::errc{} || end != target.data() + target.size()) {
            return CommandError{"ack takes a row number or all"};
        }
        return AckCommand{row};
    }
    if (verb == "quit" && onlyOneWord(rest)) {
        return QuitCommand{};
    }
    return CommandError{"unknown command: " + std::string(line.substr(0, 80))};
}

} // namespace dravnik::app
