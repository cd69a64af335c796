// Cost of an operator's password: the hash made when it is set and the check
// at each sign-in, at the cost the console uses. A sign-in must stay well
// under a second on the desk's computer; the memory is the hash's own
// (about 64 MiB while it runs, the process's peak resident size shows it:
// VmHWM, which starts afresh at exec, unlike getrusage's peak, which keeps
// the peak of the benchmark driver that started this process).
#include "core/password_hash.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <string>

using namespace dravnik::core;

namespace {

void peakMemory(benchmark::State& state)
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            state.counters["peak_rss_MiB"] = std::stod(line.substr(6)) / 1024.0; // kB
        }
    }
}

void hashNewPassword(benchmark::State& state)
{
    for (auto _ : state) {
        benchmark::DoNotOptimize(hashPassword("Пароль-оператора-42"));
    }
    peakMemory(state);
}

void checkPasswordAtSignIn(benchmark::State& state)
{
    const std::string hash = hashPassword("Пароль-оператора-42");
    for (auto _ : state) {
        benchmark::DoNotOptimize(verifyPassword(hash, "Пароль-оператора-42"));
    }
    peakMemory(state);
}

} // namespace

BENCHMARK(hashNewPassword)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK(checkPasswordAtSignIn)->Unit(benchmark::kMillisecond)->Iterations(5)->Repetitions(5);
BENCHMARK_MAIN();
