#include "app/control_actions.h"

#include "core/audit_log.h"
#include "receivers/remote_commands.h"

#include <algorithm>

namespace dravnik::app {
namespace {

using core::OperatorAction;
namespace word = core::audit_action;

constexpr std::string_view kTestsReloaded = "Оновлено список тестів";
constexpr std::string_view kCommandsShown = "Показано команди";

} // namespace

std::optional<GatedAction> clickAction(std::string_view control)
{
    if (control == "ButtonConnect" || control == "ButtonStart" || control == "RetButtonStart") {
        return GatedAction{OperatorAction::Inputs, word::kInputStarted};
    }
    if (control == "ButtonDisconnect" || control == "ButtonStop" || control == "RetButtonStop") {
        return GatedAction{OperatorAction::Inputs, word::kInputStopped};
    }
    if (control == "BT_Save") {
        return GatedAction{OperatorAction::TableFiles, word::kTableSaved};
    }
    if (control == "BT_Open") {
        return GatedAction{OperatorAction::TableFiles, word::kTableOpened};
    }
    if (control == "BT_Clear") {
        return GatedAction{OperatorAction::ClearTable, word::kClearTable};
    }
    if (control == "sButton_OpenTests") {
        return GatedAction{OperatorAction::EditObjectData, kTestsReloaded};
    }
    return std::nullopt;
}

std::optional<GatedAction> keyAction(std::string_view key)
{
    if (key == "Escape") {
        return GatedAction{OperatorAction::Escape, word::kEscape};
    }
    if (key == "Ctrl+1") {
        return GatedAction{OperatorAction::Inputs, word::kInputStarted};
    }
    if (key == "Ctrl+0") {
        return GatedAction{OperatorAction::Inputs, word::kInputStopped};
    }
    if (key == "Ctrl+T") {
        return GatedAction{OperatorAction::CommandGroup, kCommandsShown};
    }
    return std::nullopt;
}

std::optional<GatedAction> settingAction(std::string_view control, bool checked)
{
    if (control == "CB_Scroll" || control == "AboutMemo") {
        return std::nullopt;
    }
    const auto& poll = receivers::kCommands[0];
    if (control == poll.checkBox || control == poll.edit) {
        return GatedAction{OperatorAction::Poll, word::kPoll};
    }
    const bool groupCommand = std::any_of(receivers::kCommands.begin() + 1, receivers::kCommands.end(),
                                          [control](const receivers::OneShotCommand& command) {
                                              return control == command.checkBox || control == command.edit;
                                          });
    if (groupCommand) {
        return GatedAction{OperatorAction::CommandGroup, word::kCommand};
    }
    if (control == "CB_MqttOn") {
        return GatedAction{OperatorAction::Inputs, checked ? word::kInputStarted : word::kInputStopped};
    }
    if (holdsSecret(control)) {
        return GatedAction{OperatorAction::Keys, word::kSettings};
    }
    return GatedAction{OperatorAction::Settings, word::kSettings};
}

bool holdsSecret(std::string_view control) { return control == "Edit_MqttPassword"; }

} // namespace dravnik::app
