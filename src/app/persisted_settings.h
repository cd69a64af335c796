#pragma once

#include "app/settings_store.h"
#include "core/controls.h"

#include <array>
#include <string_view>

namespace dravnik::app {

enum class SettingType { String, Integer, Boolean };

struct PersistedSetting {
    std::string_view name; // control name, a dot, and Text, ItemIndex or Checked
    SettingType type;
};

// The persisted values, in the order they are read at start and written at exit.
inline constexpr auto kPersistedSettings = std::to_array<PersistedSetting>({
    {"AdvMaskEdit_IP_ADR.Text", SettingType::String},
    {"AdvEdit_PortServer.Text", SettingType::String},
    {"EDIT_PORT_UDP.Text", SettingType::String},
    {"cbPort.ItemIndex", SettingType::Integer},
    {"cbBaudRate.ItemIndex", SettingType::Integer},
    {"cbRetPort.ItemIndex", SettingType::Integer},
    {"cbRetBaudRate.ItemIndex", SettingType::Integer},
    {"CB_ALARMS.Checked", SettingType::Boolean},
    {"CB_SUPERVISORY.Checked", SettingType::Boolean},
    {"CB_TROUBLES.Checked", SettingType::Boolean},
    {"CB_OPEN_CLOSE.Checked", SettingType::Boolean},
    {"CB_BYPASSES_DISABLES.Checked", SettingType::Boolean},
    {"CB_TEST_MISC.Checked", SettingType::Boolean},
    {"CB_Sounds.Checked", SettingType::Boolean},
    {"CB_Scroll.Checked", SettingType::Boolean},
    {"CB_RetNotTests.Checked", SettingType::Boolean},
    {"sCheckHeartEn.Checked", SettingType::Boolean},
    {"AdvEditPerHeart.Text", SettingType::String},
    {"CB_CON_TCP.Checked", SettingType::Boolean},
    {"CB_CON_COM.Checked", SettingType::Boolean},
    {"CB_CON_RET.Checked", SettingType::Boolean},
    {"MainForm.Left", SettingType::Integer},
    {"MainForm.Top", SettingType::Integer},
    {"CB_AlarmAck.Checked", SettingType::Boolean},
    {"Edit_AckRepeat.Text", SettingType::String},
    {"EDIT_PORT_DC09.Text", SettingType::String},
    {"CB_CON_MQTT.Checked", SettingType::Boolean},
    {"Edit_MqttHost.Text", SettingType::String},
    {"Edit_MqttPort.Text", SettingType::String},
    {"Edit_MqttUser.Text", SettingType::String},
    {"Edit_MqttPassword.Text", SettingType::String},
    {"Edit_MqttPrefix.Text", SettingType::String},
    {"CB_MqttTls.Checked", SettingType::Boolean},
    {"CB_MqttDiscovery.Checked", SettingType::Boolean},
    {"Edit_SeatGone.Text", SettingType::String},
    {"CB_RaiseOnAlarm.Checked", SettingType::Boolean},
    {"EDIT_SOURCE_CAP.Text", SettingType::String},
});

// Left and top edge of the main window, in screen pixels.
struct WindowPosition {
    int left = 477;
    int top = 179;
    bool known = false; // read at start, or where the window stands; not the first start's default
};

// Applies every stored value to its control. An absent value, or one of
// another type, leaves the control as it is; a list index outside the list
// leaves the list without a selection.
void restoreSettings(SettingsStore& store, core::ControlSet& controls, WindowPosition& position);

// Writes every value from the current state; false when the store could not keep them.
bool saveSettings(SettingsStore& store, const core::ControlSet& controls, const WindowPosition& position);

} // namespace dravnik::app
