// Cost of one process scan on the real machine, at today's process count and with about
// 1000 extra sleeping processes, beside one run of ps over the same table.
//
// The scan runs ps itself only once per 15 s, so the scan is measured with a warm ps
// cache; the /proc pass alone (the table with every process's counters) and one ps run
// are measured separately. "scan_per_ps" is the scan's cost as a fraction of one ps run.

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "platform/linux/LinuxHost.h"
#include "processes/PSSnapshot.h"
#include "processes/ProcessScanner.h"

namespace {

using namespace zorvik;
using Clock = std::chrono::steady_clock;

// Children that sleep until they are killed; ended by their pids when this goes.
class Sleepers {
  public:
    explicit Sleepers(int count) {
        pids_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the benchmark
                for (;;) ::pause();
            }
            if (child < 0) break;
            pids_.push_back(child);
        }
    }
    ~Sleepers() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    std::size_t size() const { return pids_.size(); }

  private:
    std::vector<pid_t> pids_;
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Mean wall time of one ps run, as the scanner starts it.
double psRunSeconds(platform::Host& host, int runs) {
    const auto start = Clock::now();
    for (int i = 0; i < runs; ++i) {
        auto output = host.runCommand(std::string(psProgram), psArguments, {{"LC_ALL", "C"}},
                                      ProcessScanner::psTimeLimit);
        benchmark::DoNotOptimize(output);
    }
    return secondsSince(start) / runs;
}

void reportProcesses(benchmark::State& state, platform::Host& host) {
    const auto table = host.processTable();
    state.counters["processes"] = table ? static_cast<double>(table->size()) : 0;
}

// A full scan with a warm ps cache, and its ratio to one ps run.
void Scan(benchmark::State& state) {
    Sleepers sleepers(static_cast<int>(state.range(0)));
    platform::LinuxHost host;
    ProcessScanner scanner(host);
    scanner.sample();  // fills the ps cache and the counters
    const double psSeconds = psRunSeconds(host, 3);

    std::int64_t scans = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        auto list = scanner.sample();
        benchmark::DoNotOptimize(list);
        ++scans;
    }
    const double scanSeconds = secondsSince(start) / static_cast<double>(scans);
    reportProcesses(state, host);
    state.counters["ps_ms"] = psSeconds * 1e3;
    state.counters["scan_per_ps"] = scanSeconds / psSeconds;
}
BENCHMARK(Scan)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The /proc pass alone: every process's stat, statm, owner and io.
void ProcPass(benchmark::State& state) {
    Sleepers sleepers(static_cast<int>(state.range(0)));
    platform::LinuxHost host;
    const double psSeconds = psRunSeconds(host, 3);
    std::int64_t passes = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        auto table = host.processTable();
        benchmark::DoNotOptimize(table);
        ++passes;
    }
    const double passSeconds = secondsSince(start) / static_cast<double>(passes);
    reportProcesses(state, host);
    state.counters["ps_ms"] = psSeconds * 1e3;
    state.counters["pass_per_ps"] = passSeconds / psSeconds;
}
BENCHMARK(ProcPass)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

// One ps run and the parse of its output, as the scanner does every 15 s.
void PsRun(benchmark::State& state) {
    Sleepers sleepers(static_cast<int>(state.range(0)));
    platform::LinuxHost host;
    for (auto _ : state) {
        auto snapshot = ProcessScanner::loadPSSnapshot(host);
        benchmark::DoNotOptimize(snapshot);
    }
    reportProcesses(state, host);
}
BENCHMARK(PsRun)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
