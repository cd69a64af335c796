// Any bytes a DC-09 sender may put on a stream: framing, then the intake's
// checks, decryption (every account has a key) and conversion.
#include "core/report_line.h"
#include "receivers/dc09/framer.h"
#include "receivers/dc09/intake.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace dravnik;

namespace {

constexpr std::int64_t kNow = 1'800'000'000;

receivers::Dc09Intake& intake()
{
    static receivers::Dc09Intake instance([](std::string_view) -> std::optional<receivers::SiaKeyEntry> {
        return receivers::SiaKeyEntry{std::string("0123456789ABCDEF")};
    });
    return instance;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    receivers::Dc09Framer framer;
    framer.feed(bytes, [](std::string_view frame) {
        // Only a binary CRC, the first two bytes, may hold CR or LF.
        if (frame.size() > receivers::Dc09Framer::kMaxFrame ||
            frame.find_first_of("\r\n", 2) != std::string_view::npos) {
            __builtin_trap();
        }
        const receivers::Dc09Verdict verdict = intake().take(frame, kNow);
        // Every answer is one whole frame; every event a report line of its own.
        if (verdict.answer.size() < 10 || verdict.answer.front() != '\n' || verdict.answer.back() != '\r') {
            __builtin_trap();
        }
        for (const std::string& line : verdict.lines) {
            if (!core::isReport(line) || line.find_first_of("\r\n") != std::string::npos) {
                __builtin_trap();
            }
        }
        if ((verdict.kind == receivers::Dc09Verdict::Kind::Events) == verdict.lines.empty()) {
            __builtin_trap();
        }
        intake().acknowledged(verdict, kNow);
        return true;
    });
    return 0;
}
