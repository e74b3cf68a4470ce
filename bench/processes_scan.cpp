// Cost of one process scan on the real machine, with sleeping processes added up to a
// given total, beside the floor (a loop that reads only every process's stat and statm,
// one read each), the stat floor (only every process's stat: the least a scan can read
// that gives each process's CPU time) and one run of ps over the same table.
//
// The scan is the store's: the table in CPU order (no disk counters), then the exact
// resident size of the rows it may list; the disk order's scan (io too) beside it. The
// scan runs ps itself only once per 15 s, so it is measured with a warm ps cache. The scan
// and the floor alternate within one run, so a busy machine slows both alike; times are
// the thread's CPU time. "ratio" is the scan's CPU per process over the floor's.
//
// Under callgrind (instruction counts do not depend on the machine's load), run the
// ScanOnce and FloorOnce benchmarks with --toggle-collect on scanOnce / floorPass, beside
// sleeping processes started outside (bench/scan_table.sh, which prints the whole table).

#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>

#include <dirent.h>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/LinuxHost.h"
#include "processes/PSSnapshot.h"
#include "processes/ProcessScanner.h"
#include "store/MonitorStore.h"
#include "store/VisibleProcesses.h"

namespace {

using namespace zorvik;
using Clock = std::chrono::steady_clock;

// Children that sleep until they are killed; ended by their pids when this goes. The limit
// on one user's processes is raised to its hard limit first; error() says why fewer than
// asked could be made (that limit, pid_max, memory).
class Sleepers {
  public:
    explicit Sleepers(int count) {
        rlimit processes{};
        if (::getrlimit(RLIMIT_NPROC, &processes) == 0 && processes.rlim_cur < processes.rlim_max) {
            processes.rlim_cur = processes.rlim_max;
            ::setrlimit(RLIMIT_NPROC, &processes);
        }
        pids_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            const pid_t child = ::fork();
            if (child == 0) {
                ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the benchmark
                for (;;) ::pause();
            }
            if (child < 0) {
                long pidMax = 0;
                std::ifstream("/proc/sys/kernel/pid_max") >> pidMax;
                error_ = "only " + std::to_string(pids_.size()) + " of " + std::to_string(count) +
                         " sleeping processes could be started (" + std::strerror(errno) +
                         "; pid_max " + std::to_string(pidMax) + ", ulimit -u " +
                         std::to_string(processes.rlim_cur) + ")";
                break;
            }
            pids_.push_back(child);
        }
    }
    ~Sleepers() {
        for (const pid_t pid : pids_) ::kill(pid, SIGKILL);
        for (const pid_t pid : pids_) ::waitpid(pid, nullptr, 0);
    }
    std::size_t size() const { return pids_.size(); }
    const std::string& error() const { return error_; }

  private:
    std::vector<pid_t> pids_;
    std::string error_;
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

double childrenSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct PSRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // ps's own processor time (user and system)
};

// Mean wall and processor time of one ps run, as the scanner starts it.
PSRun psRun(platform::Host& host, int runs) {
    const auto start = Clock::now();
    const double childrenBefore = childrenSeconds();
    for (int i = 0; i < runs; ++i) {
        auto output = host.runCommand(std::string(psProgram), psArguments, {{"LC_ALL", "C"}},
                                      ProcessScanner::psTimeLimit);
        benchmark::DoNotOptimize(output);
    }
    return {secondsSince(start) / runs, (childrenSeconds() - childrenBefore) / runs};
}

void reportProcesses(benchmark::State& state, platform::Host& host) {
    const auto table = host.processTable(true);
    state.counters["processes"] = table ? static_cast<double>(table->size()) : 0;
}

double threadSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

std::size_t processCount() {
    std::size_t count = 0;
    DIR* proc = ::opendir("/proc");
    if (!proc) return 0;
    while (const dirent* item = ::readdir(proc))
        count += item->d_name[0] >= '1' && item->d_name[0] <= '9';
    ::closedir(proc);
    return count;
}

// Reads one small file with one read; the bytes read.
ssize_t readOnce(int dirFd, const char* path, char* buffer, std::size_t size) {
    const int fd = ::openat(dirFd, path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    const ssize_t n = ::read(fd, buffer, size);
    ::close(fd);
    return n;
}

// The floor: every process's stat and (unless statOnly) statm, one read each, and nothing
// else.
[[gnu::noinline]] std::size_t floorPass(bool statOnly = false) {
    const int procFd = ::open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* proc = ::fdopendir(::openat(procFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    std::array<char, 4096> buffer;
    std::size_t bytes = 0;
    char path[sizeof(dirent::d_name) + 8];
    while (const dirent* item = ::readdir(proc)) {
        if (item->d_name[0] < '1' || item->d_name[0] > '9') continue;
        std::snprintf(path, sizeof path, "%s/stat", item->d_name);
        const ssize_t stat = readOnce(procFd, path, buffer.data(), buffer.size());
        std::snprintf(path, sizeof path, "%s/statm", item->d_name);
        const ssize_t statm = statOnly ? 0 : readOnce(procFd, path, buffer.data(), buffer.size());
        bytes += static_cast<std::size_t>(std::max<ssize_t>(0, stat) + std::max<ssize_t>(0, statm));
    }
    ::closedir(proc);
    ::close(procFd);
    return bytes;
}

// One scan as the store makes it for the given order.
[[gnu::noinline]] std::size_t scanOnce(ProcessScanner& scanner, SortMode mode) {
    auto list = scanner.sample(mode);
    readListingMemory(list, mode, MonitorStore::maxVisibleProcesses,
                      [&scanner](ProcInfo& row) { scanner.completeListedRow(row); });
    return list.size();
}

// Scan (CPU order), scan (disk order) and floor, alternating, with sleepers up to range(0)
// processes in all.
void ScanAgainstFloor(benchmark::State& state) {
    const auto target = static_cast<std::size_t>(state.range(0));
    const std::size_t present = processCount();
    Sleepers sleepers(static_cast<int>(target > present ? target - present : 0));
    if (!sleepers.error().empty()) {
        state.SkipWithError(sleepers.error().c_str());
        return;
    }
    platform::LinuxHost host;
    ProcessScanner scanner(host);
    scanOnce(scanner, SortMode::disk);  // fills the ps cache and the counters
    const PSRun ps = psRun(host, 3);

    double scanCPU = 0, diskScanCPU = 0, floorCPU = 0, statFloorCPU = 0;
    std::size_t processes = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        double t0 = threadSeconds();
        benchmark::DoNotOptimize(floorPass());
        double t1 = threadSeconds();
        floorCPU += t1 - t0;
        processes += scanOnce(scanner, SortMode::cpu);
        double t2 = threadSeconds();
        scanCPU += t2 - t1;
        benchmark::DoNotOptimize(scanOnce(scanner, SortMode::disk));
        const double t3 = threadSeconds();
        diskScanCPU += t3 - t2;
        benchmark::DoNotOptimize(floorPass(true));
        statFloorCPU += threadSeconds() - t3;
        ++rounds;
    }
    const double perProcess = static_cast<double>(processes) / static_cast<double>(rounds);
    const auto micros = [&](double seconds) {
        return seconds / static_cast<double>(rounds) / perProcess * 1e6;
    };
    state.counters["processes"] = perProcess;
    state.counters["scan_ms"] = scanCPU / static_cast<double>(rounds) * 1e3;
    state.counters["scan_us"] = micros(scanCPU);
    state.counters["disk_scan_us"] = micros(diskScanCPU);
    state.counters["floor_us"] = micros(floorCPU);
    state.counters["stat_floor_us"] = micros(statFloorCPU);
    state.counters["ratio"] = scanCPU / floorCPU;
    state.counters["ps_ms"] = ps.wallSeconds * 1e3;
    state.counters["ps_cpu_ms"] = ps.cpuSeconds * 1e3;
}
BENCHMARK(ScanAgainstFloor)
    ->Arg(200)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

// For callgrind: the processes present, scanned or floor-read a few times.
void ScanOnce(benchmark::State& state) {
    platform::LinuxHost host;
    ProcessScanner scanner(host);
    scanner.sample(SortMode::cpu);  // the first scan, its two reads and ps: not measured
    for (auto _ : state) benchmark::DoNotOptimize(scanOnce(scanner, SortMode::cpu));
    state.counters["processes"] = static_cast<double>(processCount());
}
BENCHMARK(ScanOnce)->Iterations(3)->Unit(benchmark::kMillisecond);

void FloorOnce(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(floorPass());
    state.counters["processes"] = static_cast<double>(processCount());
}
BENCHMARK(FloorOnce)->Iterations(3)->Unit(benchmark::kMillisecond);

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
