// Cost of one report's journal append and decoding, with journals of
// different lengths already on disk. The per-report time must not grow with
// the journal: the list is extended in place, not reloaded.
#include "core/clock.h"
#include "core/decoder_controls.h"
#include "core/event_decoder.h"
#include "core/journal.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

using namespace dravnik::core;

namespace {

class SilentSounds final : public SoundPlayer {
public:
    void play(Sound) override {}
};

std::filesystem::path makeFolder()
{
    const char* base = std::getenv("BENCH_DIR");
    std::string pattern = ((base != nullptr) ? std::filesystem::path(base) : std::filesystem::temp_directory_path()) /
                          "dravnik-bench-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    return pattern;
}

void journalAppendAndAddEvent(benchmark::State& state)
{
    const auto folder = makeFolder();
    {
        std::ofstream events(folder / "events.txt", std::ios::binary);
        for (int64_t i = 0; i < state.range(0); ++i) {
            events << "09.12.25 18:30:05 TCP: 5555->E130->01->003\r\n";
        }
        std::ofstream objects(folder / "Objects.txt", std::ios::binary);
        for (int i = 0; i < 50; ++i) {
            objects << "@" << 1000 + i << "  Street " << i << "\r\n";
        }
    }
    SystemClock clock;
    ControlSet controls;
    defineDecoderControls(controls);
    EventTable table;
    Journal journal(folder / "events.txt", clock);
    ObjectFile objects(folder / "Objects.txt");
    SilentSounds sounds;
    StatusBar status;
    EventDecoder decoder(table, objects, journal, clock, sounds, status, controls);
    journal.load();

    const std::string line = "5010 181025E13001003\x14";
    for (auto _ : state) {
        journal.JournalAppend(" TCP: ", line);
        decoder.AddEvent(PortTag::Tcp, line);
    }
    state.counters["journal_lines"] = static_cast<double>(journal.JournalLineCount());
    std::filesystem::remove_all(folder);
}

} // namespace

BENCHMARK(journalAppendAndAddEvent)->Arg(0)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond)->Iterations(3000);

BENCHMARK_MAIN();
