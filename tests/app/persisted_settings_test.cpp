#include "app/persisted_settings.h"
#include "app/qt_settings_store.h"
#include "core/durable_file.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace dravnik;
using namespace dravnik::app;

namespace {

// Just the controls the persisted values name, with their first-start defaults.
core::ControlSet settingsControls()
{
    core::ControlSet controls;
    controls.add({.name = "AdvMaskEdit_IP_ADR", .text = "0.0.0.0"});
    controls.add({.name = "AdvEdit_PortServer", .text = "5555"});
    controls.add({.name = "EDIT_PORT_UDP", .text = "9999"});
    controls.add({.name = "EDIT_PORT_DC09", .text = "50001"});
    controls.add({.name = "AdvEditPerHeart", .text = "11234"});
    controls.add({.name = "Edit_AckRepeat", .text = "10"});
    for (const char* list : {"cbPort", "cbRetPort"}) {
        controls.add({.name = list, .itemIndex = 0, .items = {"/dev/ttyS0", "/dev/ttyS1"}});
    }
    for (const char* list : {"cbBaudRate", "cbRetBaudRate"}) {
        controls.add({.name = list, .itemIndex = 12, .items = std::vector<std::string>(15, "x")});
    }
    for (const PersistedSetting& setting : kPersistedSettings) {
        const std::string name(setting.name.substr(0, setting.name.find('.')));
        if (setting.type == SettingType::Boolean) {
            controls.add({.name = name, .checked = false});
        } else if (setting.type == SettingType::String && controls.find(name) == nullptr) {
            controls.add({.name = name});
        }
    }
    return controls;
}

class PersistedSettingsTest : public ::testing::Test {
protected:
    QString iniPath() const { return QString::fromStdString((dir / "s.ini").string()); }
    void writeIni(const char* text) { dir.write("s.ini", text); }

    dravnik::testing::TempDir dir;
    core::ControlSet controls = settingsControls();
    WindowPosition position;
};

} // namespace

TEST_F(PersistedSettingsTest, AValueWrittenInOneRunIsReadInTheNext)
{
    controls.setText(controls.at("AdvEdit_PortServer"), "6000");
    controls.setItemIndex(controls.at("cbRetPort"), 1);
    controls.setItemIndex(controls.at("cbPort"), -1);
    controls.setChecked(controls.at("CB_TEST_MISC"), true);
    controls.setChecked(controls.at("CB_AlarmAck"), true);
    controls.setText(controls.at("Edit_AckRepeat"), "25");
    position = {10, -20};
    {
        QtSettingsStore store(QStringLiteral("dravnik"), iniPath());
        ASSERT_TRUE(saveSettings(store, controls, position));
    }
    core::ControlSet fresh = settingsControls();
    WindowPosition restored;
    QtSettingsStore store(QStringLiteral("dravnik"), iniPath());
    restoreSettings(store, fresh, restored);
    EXPECT_EQ(fresh.at("AdvEdit_PortServer").text, "6000");
    EXPECT_EQ(fresh.at("cbRetPort").itemIndex, 1);
    EXPECT_EQ(fresh.at("cbPort").itemIndex, -1);
    EXPECT_TRUE(fresh.at("CB_TEST_MISC").checked);
    EXPECT_FALSE(fresh.at("CB_CON_TCP").checked);
    EXPECT_TRUE(fresh.at("CB_AlarmAck").checked);
    EXPECT_EQ(fresh.at("Edit_AckRepeat").text, "25");
    EXPECT_EQ(restored.left, 10);
    EXPECT_EQ(restored.top, -20);
    EXPECT_TRUE(restored.known);
}

TEST_F(PersistedSettingsTest, BadValuesAreSkippedAndIndexesOutsideTheListClearTheSelection)
{
    writeIni("[General]\n"
             "cbPort.ItemIndex=7\n"
             "cbRetPort.ItemIndex=abc\n"
             "cbBaudRate.ItemIndex=-1\n"
             "CB_ALARMS.Checked=maybe\n"
             "CB_TEST_MISC.Checked=1\n"
             "CB_Sounds.Checked=0\n"
             "AdvMaskEdit_IP_ADR.Text=1, 2\n"
             "MainForm.Left=99999999999\n"
             "garbage line without equals\n");
    QtSettingsStore store(QStringLiteral("dravnik"), iniPath());
    restoreSettings(store, controls, position);
    EXPECT_EQ(controls.at("cbPort").itemIndex, -1);
    EXPECT_EQ(controls.at("cbRetPort").itemIndex, 0);
    EXPECT_EQ(controls.at("cbBaudRate").itemIndex, -1);
    EXPECT_FALSE(controls.at("CB_ALARMS").checked);
    EXPECT_TRUE(controls.at("CB_TEST_MISC").checked);
    EXPECT_FALSE(controls.at("CB_Sounds").checked);
    EXPECT_EQ(controls.at("AdvMaskEdit_IP_ADR").text, "0.0.0.0");
    EXPECT_EQ(position.left, 477);
    EXPECT_FALSE(position.known);
}

TEST_F(PersistedSettingsTest, AStoreThatCannotBeWrittenSaysSo)
{
    QtSettingsStore store(QStringLiteral("dravnik"), QStringLiteral("/proc/no-such-folder/s.ini"));
    EXPECT_FALSE(saveSettings(store, controls, position));
}

TEST_F(PersistedSettingsTest, TheSettingsFileIsWrittenForTheConsolesUserAlone)
{
    // A password may be among the values: a new file and one an installer
    // left open to others are both private once written.
    const std::filesystem::path fresh = dir / "new folder" / "s.ini";
    writeIni("[General]\nCB_Sounds.Checked=false\n");
    std::filesystem::permissions(dir / "s.ini", std::filesystem::perms(0644));
    ASSERT_TRUE(core::readableByOthers(dir / "s.ini"));
    for (const std::filesystem::path& path : {fresh, dir / "s.ini"}) {
        QtSettingsStore store(QStringLiteral("dravnik"), QString::fromStdString(path.string()));
        EXPECT_EQ(store.file(), path);
        ASSERT_TRUE(saveSettings(store, controls, position)) << path;
        EXPECT_EQ(std::filesystem::status(path).permissions(), std::filesystem::perms(0600)) << path;
        EXPECT_FALSE(core::readableByOthers(path));
    }
}
