// Any line a script may write to the headless console: parsed into a command
// or an error, and every "get" looked up on a live desk.
#include "app/desk_values.h"
#include "app/headless_command.h"
#include "fuzz_desk.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <variant>

using namespace dravnik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzzing::FuzzDesk world;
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
