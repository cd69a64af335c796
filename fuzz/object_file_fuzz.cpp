// The operator's Objects.txt, however it was edited: address look-up (the
// desk's indexed one must agree with a plain scan of the text) and the
// supervision lines, with the counter arithmetic their periods meet.
#include "core/object_file.h"
#include "supervision/supervision_record.h"
#include "support/temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace dravnik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    // The first four bytes are the account looked for, the rest the file.
    const std::string_view account = input.substr(0, 4);
    const std::string_view text = input.substr(account.size());

    static const testing::TempDir dir;
    static core::ObjectFile objects(dir / "Objects.txt");
    dir.write("Objects.txt", text);
    objects.refresh(); // written just now: read again whatever its stamp

    const std::string address = core::findAddressIn(text, account);
    if (address.size() > text.size() || address.find_first_of("\r\n") != std::string::npos) {
        __builtin_trap();
    }
    // The file is read without the byte order mark an editor may put first.
    const std::string_view unmarked = text.starts_with("\xEF\xBB\xBF") ? text.substr(3) : text;
    if (objects.FindObjectAddress(account) != core::findAddressIn(unmarked, account)) {
        __builtin_trap();
    }
    for (const core::SupervisionLine& line : core::supervisionLinesIn(text)) {
        if (line.account.size() != 4 || line.period.size() != 3) {
            __builtin_trap();
        }
        supervision::SupervisionRecord record{.Account = line.account, .Period = line.period};
        record.Counter = supervision::nextCounter(line.period);
        if (record.Counter.size() != 3) {
            __builtin_trap();
        }
        (void)supervision::nextStep(record);
    }
    return 0;
}
