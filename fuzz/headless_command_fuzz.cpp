// Any line a script may write to the headless console: parsed into a command
// or an error, and every "get" looked up on a live desk.
#include "app/desk.h"
#include "app/desk_values.h"
#include "app/headless_command.h"
#include "app/qt_settings_store.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <variant>

using namespace dravnik;

namespace {

struct World {
    testing::TempDir dir;
    testing::FakeClock clock;
    testing::FakeDialogs dialogs;
    testing::RecordingSounds sounds;
    app::QtSettingsStore store{QStringLiteral("dravnik"), QString::fromStdString((dir / "desk.ini").string())};
    app::Desk desk{{clock, dialogs, sounds, store, {}, dir.path(), {}}};
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication application(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static World world;
    const app::HeadlessCommand command =
        app::parseHeadlessCommand(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto* set = std::get_if<app::SetCommand>(&command)) {
        if (set->control.empty() || set->property.empty()) {
            __builtin_trap();
        }
    }
    if (const auto* get = std::get_if<app::GetCommand>(&command)) {
        try {
            (void)app::deskValue(world.desk, get->control, get->property);
        } catch (const std::invalid_argument&) {
            // a name the desk does not have: the console answers with an error
        }
    }
    return 0;
}
