#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace dravnik::app {

// One line of the headless console's input, parsed. Pure text handling, so
// that any line, however malformed, gives a command or an error.
struct SetCommand {
    std::string control;
    std::string property; // Checked, Text or ItemIndex
    std::string value;    // the rest of the line, may be empty
};
struct ClickCommand {
    std::string control;
};
struct KeyCommand {
    std::string key; // Escape, Ctrl+1, Ctrl+0, Ctrl+T
};
struct AnswerCommand {
    bool yes = true;
};
struct FileCommand {
    std::optional<std::string> path; // nullopt: cancel
};
struct GetCommand {
    std::string name;     // what was asked, as written
    std::string control;  // the part before the first dot
    std::string property; // after it; empty when none
};
struct AckCommand {
    std::optional<int> row; // nullopt: every waiting alarm
    int disposition = 0;    // 0: none given
    std::string comment;
};
struct LoginCommand {
    std::string name;
    std::string password;
};
struct LogoutCommand {};
struct CardCommand {
    std::string object;
};
struct StepCommand {
    int row = 0;
    int step = 0;
};
// At an operator seat: take an alarm of the queue, or let it go.
struct TakeCommand {
    int row = 0;
    bool release = false;
};
struct QuitCommand {};
struct BlankLine {};
struct CommandError {
    std::string text;
};

using HeadlessCommand = std::variant<BlankLine, SetCommand, ClickCommand, KeyCommand, AnswerCommand, FileCommand,
                                     GetCommand, AckCommand, LoginCommand, LogoutCommand, CardCommand, StepCommand,
                                     TakeCommand, QuitCommand, CommandError>;

// "login NAME PASSWORD": a name with blanks is written in double quotes;
// the password is the rest of the line. No error ever repeats a line, so a
// mistyped command never shows a password.
HeadlessCommand parseHeadlessCommand(std::string_view line);

} // namespace dravnik::app
