#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravnik::core {

enum class MessageKind { Plain, Information, Warning, Error };

struct FileDialogOptions {
    std::string title;
    std::string initialFolder;
    std::string filter;           // "Dravnik Table.dvk|*.dvk"
    std::string defaultExtension; // added when the chosen name has none
    bool confirmOverwrite = false;
};

// What the operations need from the person at the desk. Boxes are modal:
// each call returns when the operator has answered.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void message(std::string_view text, MessageKind kind = MessageKind::Plain) = 0;
    // Yes/No with Yes as the default; true unless the answer is No.
    virtual bool confirm(std::string_view text) = 0;
    virtual std::optional<std::string> chooseSaveFile(const FileDialogOptions& options) = 0;
    virtual std::optional<std::string> chooseOpenFile(const FileDialogOptions& options) = 0;

    // What was done about the alarms being acknowledged (`what` says which):
    // a number of the list of dispositions (from 1; 0 for none) and a
    // comment; nullopt when the operator thinks better of it. Asked only
    // where operators sign in; by default nothing is asked.
    struct AckChoice {
        int disposition = 0;
        std::string comment;
    };
    virtual std::optional<AckChoice> chooseAcknowledgement(std::string_view what,
                                                           const std::vector<std::string>& dispositions)
    {
        (void)what;
        (void)dispositions;
        return AckChoice{};
    }
};

} // namespace dravnik::core
