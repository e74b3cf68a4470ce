// The process list under load, on the real machine: 16 (and 70) busy processes at normal priority
// in this session, the panel open for 20 s on a real-time loop, the store scanning with the real
// host. Reports how often the list was refreshed and how the busy processes' shares, summed,
// compare with the processor time the kernel gave them over the same windows (read from /proc by
// hand at each refresh).
//
//   build/bench/processes_under_load --benchmark_counters_tabular=true

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/LinuxHost.h"
#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"

namespace {

using namespace zorvik;
using Clock = std::chrono::steady_clock;

// Children that spin until they are killed; ended by their pids when this goes.
class Spinners {
  public:
    explicit Spinners(int count) {
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the benchmark
                volatile std::uint64_t counter = 0;
                for (;;) counter = counter + 1;
            }
            if (child < 0) break;
            pids_.push_back(child);
        }
    }
    ~Spinners() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    const std::vector<pid_t>& pids() const { return pids_; }

  private:
    std::vector<pid_t> pids_;
};

// utime + stime of one process in clock ticks, read from /proc/PID/stat by hand.
std::uint64_t kernelTicks(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    std::uint64_t utime = 0, stime = 0;
    for (int number = 3; number <= 15 && fields >> field; ++number) {
        if (number == 14) utime = std::stoull(field);
        if (number == 15) stime = std::stoull(field);
    }
    return utime + stime;
}

struct Refresh {
    double at = 0;            // seconds since the panel opened
    double listedShare = 0;   // the busy processes' cpu, summed, as published
    std::uint64_t ticks = 0;  // their processor time so far, from /proc
};

void RefreshUnderLoad(benchmark::State& state) {
    Spinners spinners(static_cast<int>(state.range(0)));
    platform::LinuxHost host;
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    std::vector<Refresh> refreshes;
    Clock::time_point opened;
    store->addObserver([&](StoreProperty property) {
        if (property != StoreProperty::processes) return;
        Refresh refresh;
        refresh.at = std::chrono::duration<double>(Clock::now() - opened).count();
        for (const auto& p : store->processes()) {
            if (std::find(spinners.pids().begin(), spinners.pids().end(), p.pid) !=
                spinners.pids().end())
                refresh.listedShare += p.cpu;
        }
        for (const pid_t pid : spinners.pids()) refresh.ticks += kernelTicks(pid);
        refreshes.push_back(refresh);
    });

    for (auto _ : state) {
        opened = Clock::now();
        store->panelWillOpen();
        // The manual loop's clock follows real time.
        while (Clock::now() - opened < std::chrono::seconds(20)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            loop.advance(std::chrono::duration_cast<RunLoop::Duration>(Clock::now() - opened) -
                         loop.now());
        }
        store->panelDidClose();
        loop.runUntil([&] { return !store->isRefreshingProcesses(); });
    }

    // From the second refresh on, every refresh closes a window that began at the one before.
    const double secondsPerTick = host.tickToNanos() / 1e9;
    double minInterval = 1e9, maxInterval = 0, sumInterval = 0, maxDifference = 0;
    double sumDifference = 0;
    int windows = 0;
    for (std::size_t i = 1; i < refreshes.size(); ++i) {
        const double interval = refreshes[i].at - refreshes[i - 1].at;
        const double kernelShare =
            static_cast<double>(refreshes[i].ticks - refreshes[i - 1].ticks) * secondsPerTick /
            interval * 100.0;
        const double difference = std::abs(refreshes[i].listedShare - kernelShare);
        std::fprintf(stderr,
                     "refresh %2zu at %6.2f s  interval %.2f s  listed %6.1f %%  kernel %6.1f %%\n",
                     i, refreshes[i].at, interval, refreshes[i].listedShare, kernelShare);
        minInterval = std::min(minInterval, interval);
        maxInterval = std::max(maxInterval, interval);
        sumInterval += interval;
        maxDifference = std::max(maxDifference, difference);
        sumDifference += difference;
        ++windows;
    }
    state.counters["first_list_s"] = refreshes.empty() ? -1 : refreshes.front().at;
    state.counters["refreshes"] = static_cast<double>(refreshes.size());
    state.counters["interval_min_s"] = windows ? minInterval : -1;
    state.counters["interval_mean_s"] = windows ? sumInterval / windows : -1;
    state.counters["interval_max_s"] = windows ? maxInterval : -1;
    state.counters["share_diff_mean"] = windows ? sumDifference / windows : -1;
    state.counters["share_diff_max"] = windows ? maxDifference : -1;
}
BENCHMARK(RefreshUnderLoad)
    ->Arg(16)
    ->Arg(70)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
