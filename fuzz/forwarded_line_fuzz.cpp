// Journal lines as the retransmitter meets them (events.txt may be edited by
// hand): each line's conversion, and the forwarding of a whole journal made
// of the input to a station that acknowledges every line it gets.
#include "core/journal.h"
#include "core/journal_line.h"
#include "retransmit/fake_serial_port.h"
#include "retransmit/retransmitter.h"
#include "support/fakes.h"
#include "support/temp_dir.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace dravnik;

namespace {

// The heartbeat's period is not under test here.
class IdleTimer final : public core::IntervalTimer {
public:
    void setInterval(int milliseconds) override { m_interval = milliseconds; }
    int interval() const override { return m_interval; }

private:
    int m_interval = 0;
};

struct Station {
    static core::ControlSet makeControls()
    {
        core::ControlSet set;
        retransmit::Retransmitter::defineControls(set);
        return set;
    }

    testing::TempDir dir;
    testing::FakeClock clock;
    core::Journal journal{dir / "events.txt", clock};
    core::ControlSet controls = makeControls();
    testing::RecordingSounds sounds;
    testing::FakeSerialPort port;
    IdleTimer timer;
    retransmit::Retransmitter retransmitter{port, journal, controls, sounds, timer, [](int, std::function<void()>) {}};
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Station station;
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const auto line = core::forwardedLine(input);
    if (line.has_value() != (size == 42)) {
        __builtin_trap();
    }
    if (line && (line->size() != 21 || line->compare(0, 7, "5000 18") != 0 || line->back() != '\x14')) {
        __builtin_trap();
    }
    (void)core::isPeriodicTest(input);

    station.dir.write("events.txt", input);
    station.journal.load();
    station.controls.setChecked(station.controls.at("CB_RetNotTests"), size % 2 == 1);
    station.port.close();
    station.port.written.clear();
    station.retransmitter.setRetransmitCursor(0);
    station.retransmitter.RetButtonStartClick();
    // Every line goes out (or is skipped) and is acknowledged in turn.
    const int lines = station.journal.lineCount();
    for (int step = 0; step <= lines && station.retransmitter.RetransmitCursor() < lines; ++step) {
        const std::size_t sent = station.port.written.size();
        station.retransmitter.Timer_RetTimer();
        if (station.port.written.size() != sent) {
            station.port.arrive("\x06");
        }
    }
    if (station.retransmitter.RetransmitCursor() != lines) {
        __builtin_trap();
    }
    return 0;
}
