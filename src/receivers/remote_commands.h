#pragma once

#include "core/controls.h"
#include "core/dialogs.h"
#include "core/event_decoder.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace dravnik::receivers {

// One of the nine one-shot commands an operator can queue for an object.
struct OneShotCommand {
    const char* checkBox;
    const char* edit;
    const char* caption;
    char replyCode;       // second reply byte; the first is always 0x07
    const char* echoCode; // Contact ID code of the echo row
};

// In precedence order: the order in which they are matched.
inline constexpr std::array<OneShotCommand, 9> kCommands = {{
    {"sCheckBox_Opros", "Edit_Opros", "Опитати:", '\x00', "6AA"},
    {"sCheckBox_Arm", "Edit_Arm", "Поставити:", '\xA1', "6AB"},
    {"sCheckBox_DiaArm", "Edit_DiaArm", "Зняти:", '\xA2', "6AC"},
    {"sCheckBox_Credit", "Edit_Credit", "Борг:", '\xA5', "6AD"},
    {"sCheckBox_UnCredit", "Edit_UnCredit", "Розрахунок:", '\xA6', "6AE"},
    {"sCheckBox_Block", "Edit_Block", "Заблокувати:", '\xA3', "6AF"},
    {"sCheckBox_UnBlock", "Edit_UnBlock", "Розблокувати:", '\xA4', "6B0"},
    {"sCheckBox_VirtKl1on", "Edit_VirtKl1on", "Вірт. кл. 1 вкл.:", '\xA7', "6B1"},
    {"sCheckBox_VirtKl1off", "Edit_VirtKl1off", "Вірт. кл. 1 викл.:", '\xA8', "6B2"},
}};

// The command queue: check boxes and account edits of the desk. A command is
// delivered as the reply to its object's next accepted TCP report, echoed in
// the table with the tag "SRV", and disarmed.
class RemoteCommands final {
public:
    // The poll box and edit are always visible; the other eight live in the
    // hidden group sGroupBox_ArmDi__.
    static void defineControls(core::ControlSet& controls);

    RemoteCommands(core::ControlSet& controls, core::EventDecoder& decoder, core::Dialogs& dialogs);

    // The first armed command whose edit holds exactly this account.
    std::optional<std::size_t> FindQueuedCommand(std::string_view account) const;
    static std::string replyBytes(std::size_t command);
    // Echo row, then the box cleared and the edit emptied.
    void CompleteQueuedCommand(std::size_t command);

    // Runs on every change of the poll box's check state.
    void sCheckBox_OprosClick();

private:
    core::ControlSet& m_controls;
    core::EventDecoder& m_decoder;
    core::Dialogs& m_dialogs;
    std::array<core::Control*, 9> m_boxes{};
    std::array<core::Control*, 9> m_edits{};
};

} // namespace dravnik::receivers
