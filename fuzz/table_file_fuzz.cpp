// A table file (.dvk) as the operator may hand it to the desk: opened into
// the table, saved again and reopened, which must give the same table.
#include "core/controls.h"
#include "core/event_table.h"
#include "core/status_bar.h"
#include "supervision/profile_document.h"
#include "supervision/table_files.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

using namespace dravnik;

namespace {

constexpr int kNotesToTry = 2000;

struct Desk {
    static core::ControlSet makeControls()
    {
        core::ControlSet set;
        supervision::TableFiles::defineControls(set);
        set.add({.name = "AboutMemo"});
        return set;
    }

    testing::TempDir dir;
    core::ControlSet controls = makeControls();
    core::EventTable table;
    core::StatusBar status;
    testing::FakeDialogs dialogs;
    supervision::TableFiles files{table, controls, status, dialogs, dir.path(), dir.path()};

    void open(const std::string& name)
    {
        dialogs.fileAnswers.push_back((dir / name).string());
        files.BT_OpenClick();
    }

    std::vector<std::string> shown() const
    {
        std::vector<std::string> cells = controls.at("AboutMemo").items;
        cells.push_back(std::to_string(table.rowCount()));
        for (int row = 1; row < table.rowCount(); ++row) {
            for (int column = 0; column < core::kColumnCount; ++column) {
                cells.push_back(table.cell(row, column));
            }
        }
        return cells;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Desk desk;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // A huge notes count only repeats the same look-up; the whole-process
    // tests open such a file once. Here it would slow the search to a crawl.
    if (supervision::ProfileDocument::parse(bytes).integerValue("About", "Lines Count").value_or(0) > kNotesToTry) {
        return -1;
    }
    desk.dir.write("in.dvk", bytes);
    desk.open("in.dvk");
    const std::vector<std::string> opened = desk.shown();

    std::filesystem::remove(desk.dir / "out.dvk");
    desk.dialogs.fileAnswers.push_back((desk.dir / "out.dvk").string());
    desk.files.BT_SaveClick();
    desk.open("out.dvk");
    if (desk.shown() != opened) {
        __builtin_trap();
    }
    desk.dialogs.messages.clear();
    desk.dialogs.fileDialogs.clear();
    return 0;
}
