#include "receivers/remote_commands.h"

#include "core/cp1251.h"
#include "core/report_line.h"

namespace dravnik::receivers {

void RemoteCommands::defineControls(core::ControlSet& controls)
{
    controls.add({.name = "sGroupBox_ArmDi__", .visible = false});
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        const bool alwaysShown = i == 0;
        controls.add({.name = kCommands[i].checkBox, .caption = kCommands[i].caption, .visible = alwaysShown});
        controls.add({.name = kCommands[i].edit, .visible = alwaysShown, .maxLength = 4});
    }
}

RemoteCommands::RemoteCommands(core::ControlSet& controls, core::EventDecoder& decoder, core::Dialogs& dialogs)
    : m_controls(controls), m_decoder(decoder), m_dialogs(dialogs)
{
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        m_boxes[i] = &controls.at(kCommands[i].checkBox);
        m_edits[i] = &controls.at(kCommands[i].edit);
    }
    controls.changed.connect([this](const core::Control& control, core::Property property) {
        if (&control == m_boxes[0] && property == core::Property::Checked) {
            sCheckBox_OprosClick();
        }
    });
}

std::optional<std::size_t> RemoteCommands::FindQueuedCommand(std::string_view account) const
{
    for (std::size_t i = 0; i < kCommands.size(); ++i) {
        if (m_boxes[i]->checked && core::utf8ToCp1251(m_edits[i]->text) == account) {
            return i;
        }
    }
    return std::nullopt;
}

std::string RemoteCommands::replyBytes(std::size_t command)
{
    return std::string{'\x07', kCommands.at(command).replyCode};
}

void RemoteCommands::CompleteQueuedCommand(std::size_t command)
{
    const std::string line = core::makeSystemLine(core::utf8ToCp1251(m_edits.at(command)->text), 'E', kCommands[command].echoCode);
    m_decoder.AddEvent(core::PortTag::Srv, line);
    m_controls.setChecked(*m_boxes[command], false);
    m_controls.setText(*m_edits[command], {});
}

void RemoteCommands::sCheckBox_OprosClick()
{
    core::Control& box = *m_boxes[0];
    core::Control& edit = *m_edits[0];
    if (!box.checked) {
        return;
    }
    if (edit.text.empty()) {
        m_controls.setChecked(box, false);
        return;
    }
    std::string account = core::utf8ToCp1251(edit.text);
    if (account.size() < 4) {
        account.insert(0, 4 - account.size(), '0');
    }
    m_controls.setText(edit, core::cp1251ToUtf8(account));
    m_dialogs.message("При виході на зв`язок по GPRS об`єкту: " + edit.text + ", буде проведено його опитування");
}

} // namespace dravnik::receivers
