#include "app/headless_command.h"

#include <algorithm>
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

bool number(std::string_view text, int& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc{} && end == text.data() + text.size();
}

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
        AckCommand ack;
        if (target != "all") {
            int row = 0;
            if (!number(target, row)) {
                return CommandError{"ack takes a row number or all, then a disposition and a comment"};
            }
            ack.row = row;
        }
        if (const std::string_view disposition = firstWord(rest); !disposition.empty()) {
            if (!number(disposition, ack.disposition) || ack.disposition < 0) {
                return CommandError{"the disposition is a number of the list"};
            }
        }
        ack.comment = std::string(rest);
        return ack;
    }
    if (verb == "login") {
        LoginCommand login;
        if (rest.starts_with('"')) {
            const auto close = rest.find('"', 1);
            if (close == std::string_view::npos) {
                return CommandError{"login: the name's closing quote is missing"};
            }
            login.name = std::string(rest.substr(1, close - 1));
            rest = rest.substr(close + 1);
            rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        } else {
            login.name = std::string(firstWord(rest));
        }
        login.password = std::string(rest);
        if (login.name.empty() || login.password.empty()) {
            return CommandError{"login takes a name and a password"};
        }
        return login;
    }
    if (verb == "card") {
        const std::string_view object = firstWord(rest);
        if (object.empty() || !onlyOneWord(rest)) {
            return CommandError{"card needs exactly one object number"};
        }
        return CardCommand{std::string(object)};
    }
    if (verb == "step") {
        StepCommand step;
        if (!number(firstWord(rest), step.row) || !number(firstWord(rest), step.step) || !onlyOneWord(rest)) {
            return CommandError{"step takes a row number and the number of a step of its plan"};
        }
        return step;
    }
    if (verb == "take" || verb == "release") {
        TakeCommand take{0, verb == "release"};
        if (!number(firstWord(rest), take.row) || !onlyOneWord(rest)) {
            return CommandError{std::string(verb) + " takes a row number"};
        }
        return take;
    }
    if (verb == "logout" && onlyOneWord(rest)) {
        return LogoutCommand{};
    }
    if (verb == "quit" && onlyOneWord(rest)) {
        return QuitCommand{};
    }
    // The verb alone: the rest of a mistyped line may be a password.
    return CommandError{"unknown command: " + std::string(verb.substr(0, 40))};
}

} // namespace dravnik::app
