// A settings file of any content (wrong types, garbage, damaged escapes),
// restored into the desk's controls. Whatever was restored must survive
// being saved and restored again unchanged.
#include "app/persisted_settings.h"
#include "app/qt_settings_store.h"
#include "fuzz_desk.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace dravnik;

namespace {

QString q(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

struct World : fuzzing::FuzzDesk {
    int files = 0;

    // Each file gets a new name: QSettings caches what it read per file name.
    std::filesystem::path nextFile() { return dir / ("s" + std::to_string(++files) + ".ini"); }

    std::vector<std::string> snapshot()
    {
        std::vector<std::string> values;
        for (const app::PersistedSetting& setting : app::kPersistedSettings) {
            const std::string_view name = setting.name.substr(0, setting.name.find('.'));
            if (name == "MainForm") {
                continue;
            }
            const core::Control& control = desk.controls().at(name);
            values.push_back(control.text + '|' + std::to_string(control.itemIndex) + '|' +
                             (control.checked ? "1" : "0"));
        }
        values.push_back(std::to_string(desk.position().left) + ',' + std::to_string(desk.position().top));
        return values;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World world;
    const std::filesystem::path given = world.nextFile();
    world.dir.write(given.filename().string(), std::string_view(reinterpret_cast<const char*>(data), size));
    {
        app::QtSettingsStore store(QStringLiteral("dravnik"), q(given));
        app::restoreSettings(store, world.desk.controls(), world.desk.position());
    }
    const std::vector<std::string> restored = world.snapshot();

    const std::filesystem::path saved = world.nextFile();
    {
        app::QtSettingsStore store(QStringLiteral("dravnik"), q(saved));
        if (!app::saveSettings(store, world.desk.controls(), world.desk.position())) {
            __builtin_trap();
        }
    }
    {
        app::QtSettingsStore store(QStringLiteral("dravnik"), q(saved));
        app::restoreSettings(store, world.desk.controls(), world.desk.position());
    }
    if (world.snapshot() != restored) {
        __builtin_trap();
    }
    std::filesystem::remove(given);
    std::filesystem::remove(saved);
    return 0;
}
