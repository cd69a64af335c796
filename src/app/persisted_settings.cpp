#include "app/persisted_settings.h"

namespace dravnik::app {
namespace {

struct Target {
    std::string_view control;
    std::string_view property;
};

Target split(std::string_view name)
{
    const auto dot = name.find('.');
    return {name.substr(0, dot), name.substr(dot + 1)};
}

} // namespace

void restoreSettings(SettingsStore& store, core::ControlSet& controls, WindowPosition& position)
{
    for (const PersistedSetting& setting : kPersistedSettings) {
        const Target target = split(setting.name);
        if (target.control == "MainForm") {
            if (const auto value = store.readInteger(setting.name)) {
                (target.property == "Left" ? position.left : position.top) = *value;
                position.known = true;
            }
            continue;
        }
        core::Control& control = controls.at(target.control);
        switch (setting.type) {
        case SettingType::String:
            if (const auto value = store.readString(setting.name)) {
                controls.setText(control, *value);
            }
            break;
        case SettingType::Integer:
            if (const auto value = store.readInteger(setting.name)) {
                const bool inList = *value >= 0 && static_cast<std::size_t>(*value) < control.items.size();
                controls.setItemIndex(control, inList ? *value : -1);
            }
            break;
        case SettingType::Boolean:
            if (const auto value = store.readBoolean(setting.name)) {
                controls.setChecked(control, *value);
            }
            break;
        }
    }
}

bool saveSettings(SettingsStore& store, const core::ControlSet& controls, const WindowPosition& position)
{
    for (const PersistedSetting& setting : kPersistedSettings) {
        const Target target = split(setting.name);
        if (target.control == "MainForm") {
            store.writeInteger(setting.name, target.property == "Left" ? position.left : position.top);
            continue;
        }
        const core::Control& control = controls.at(target.control);
        switch (setting.type) {
        case SettingType::String: store.writeString(setting.name, control.text); break;
        case SettingType::Integer: store.writeInteger(setting.name, control.itemIndex); break;
        case SettingType::Boolean: store.writeBoolean(setting.name, control.checked); break;
        }
    }
    return store.flush();
}

} // namespace dravnik::app
