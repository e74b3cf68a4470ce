// Measurements of the machine the tests run on: the scanner and the kill path on the real
// /proc, ps and kill(2), with a child process the test starts and ends itself.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/linux/LinuxHost.h"
#include "processes/ProcessScanner.h"
#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"
#include "support/ChildProcess.h"

namespace zorvik {
namespace {

// A child that spins on one processor with about 32 MiB of touched memory of its own.
class BusyChild final : public testing::ChildProcess {
  public:
    BusyChild() : ChildProcess(spin) {}

    // Processor time used so far, from the kernel's per-process clock.
    double cpuSeconds() const {
        clockid_t clock;
        timespec ts{};
        if (::clock_getcpuclockid(pid(), &clock) != 0 || ::clock_gettime(clock, &ts) != 0)
            return -1;
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }

  private:
    static void spin() {
        // Written through a volatile pointer: memory that is never read again must still be
        // touched, whatever the compiler or a sanitizer's instrumentation makes of it.
        std::vector<char> memory(32 << 20);
        volatile char* bytes = memory.data();
        for (std::size_t i = 0; i < memory.size(); i += 4096) bytes[i] = 1;
        volatile std::uint64_t counter = 0;
        for (;;) counter = counter + 1;
    }
};

// How long a store's first scan may take: with ten thousand processes on a machine busy
// with other work it takes many seconds, and a wait cut short leaves the scan running.
constexpr std::chrono::seconds firstScanWait{120};

const ProcInfo* find(const std::vector<ProcInfo>& list, std::int32_t pid) {
    for (const auto& p : list)
        if (p.pid == pid) return &p;
    return nullptr;
}

// The real host, with one child of the test held still while the process table is read: its
// own clock then reads the same before and after the read, and so is exactly what the table
// read saw of it. The scanner's share of that child can then be checked against the child's
// clock over the very window the scanner measured, whatever else the machine is doing.
class StillChildHost final : public platform::Host {
  public:
    // What one table read saw of the child: when its counters were read, its CPU time in
    // clock ticks, and its own clock (seconds) just before and just after the read.
    struct Read {
        std::uint64_t readAt = 0;
        std::uint64_t cpuTicks = 0;
        double clockBefore = 0;
        double clockAfter = 0;
    };

    StillChildHost(platform::Host& real, BusyChild& child) : real_(real), child_(child) {}

    const std::vector<Read>& reads() const { return reads_; }

    std::optional<std::vector<platform::ProcessEntry>> processTable(bool withDiskBytes) override {
        const pid_t pid = child_.pid();
        siginfo_t stopped{};
        const bool held = ::kill(pid, SIGSTOP) == 0 &&
                          ::waitid(P_PID, static_cast<id_t>(pid), &stopped, WSTOPPED) == 0;
        const double before = child_.cpuSeconds();
        auto table = real_.processTable(withDiskBytes);
        const double after = child_.cpuSeconds();
        ::kill(pid, SIGCONT);
        if (held && table) {
            for (const auto& entry : *table)
                if (entry.pid == pid && entry.usage)
                    reads_.push_back({entry.usage->readAt, entry.usage->cpuTime, before, after});
        }
        return table;
    }

    // Everything else is the real host's.
    std::optional<std::vector<platform::ProcessorTicks>> processorTicks() override {
        return real_.processorTicks();
    }
    std::optional<std::vector<platform::AcceleratorStatistics>> acceleratorStatistics() override {
        return real_.acceleratorStatistics();
    }
    std::optional<platform::MemoryPageCounts> memoryPageCounts() override {
        return real_.memoryPageCounts();
    }
    std::uint64_t pageSize() override { return real_.pageSize(); }
    std::uint64_t physicalMemory() override { return real_.physicalMemory(); }
    std::optional<platform::VolumeCapacity> primaryVolumeCapacity() override {
        return real_.primaryVolumeCapacity();
    }
    std::optional<platform::VolumeCapacity> fallbackVolumeCapacity() override {
        return real_.fallbackVolumeCapacity();
    }
    std::optional<std::vector<platform::BlockDeviceCounters>> blockDeviceCounters() override {
        return real_.blockDeviceCounters();
    }
    std::uint64_t monotonicNanos() override { return real_.monotonicNanos(); }
    std::uint64_t bootTimeNanos() override { return real_.bootTimeNanos(); }
    void sleepFor(std::chrono::nanoseconds duration) override { real_.sleepFor(duration); }
    std::optional<std::uint32_t> processOwner(std::int32_t pid) override {
        return real_.processOwner(pid);
    }
    std::optional<std::uint64_t> residentBytes(std::int32_t pid) override {
        return real_.residentBytes(pid);
    }
    std::optional<std::string> executablePath(std::int32_t pid) override {
        return real_.executablePath(pid);
    }
    std::optional<std::string> commandLine(std::int32_t pid) override {
        return real_.commandLine(pid);
    }
    double tickToNanos() override { return real_.tickToNanos(); }
    std::int32_t ownPid() override { return real_.ownPid(); }
    std::uint32_t realUid() override { return real_.realUid(); }
    std::optional<platform::CommandOutput> runCommand(
        const std::string& program, const std::vector<std::string>& arguments,
        const std::vector<std::pair<std::string, std::string>>& environmentOverrides,
        std::chrono::nanoseconds timeLimit) override {
        return real_.runCommand(program, arguments, environmentOverrides, timeLimit);
    }
    int sendKill(std::int32_t pid, std::uint64_t startTime) override {
        return real_.sendKill(pid, startTime);
    }
    bool hasEnded(std::int32_t pid, std::uint64_t startTime) override {
        return real_.hasEnded(pid, startTime);
    }
    std::string errorText(int errorNumber) override { return real_.errorText(errorNumber); }
    std::optional<int> runAdministratorKill(std::int32_t pid, std::uint64_t startTime,
                                            const std::string& name) override {
        return real_.runAdministratorKill(pid, startTime, name);
    }
    void releaseFreeMemory() override { real_.releaseFreeMemory(); }

  private:
    platform::Host& real_;
    BusyChild& child_;
    std::vector<Read> reads_;
};

TEST(RealMachineProcesses, BusyChildIsMeasuredAndForceKilledThroughTheStore) {
    if (::access("/proc/self/stat", R_OK) != 0) GTEST_SKIP() << "no /proc";
    ASSERT_EQ(::access("/bin/ps", X_OK), 0) << "no /bin/ps (package procps)";
    BusyChild child;
    ASSERT_GT(child.pid(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // memory touched

    platform::LinuxHost host;
    StillChildHost watched(host, child);
    ProcessScanner scanner(watched);
    scanner.sample(SortMode::disk);
    // At least 2 s, and until the child has had a quarter of a second of processor time since
    // the last table read (on a busy machine it gets little): a scan that reads 0 then
    // differs from the child's clock by far more than the tick counts' cut.
    ASSERT_FALSE(watched.reads().empty());
    const double ranFrom = watched.reads().back().clockAfter;
    const auto waitStart = std::chrono::steady_clock::now();
    do {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    } while (std::chrono::steady_clock::now() - waitStart < firstScanWait &&
             (std::chrono::steady_clock::now() - waitStart < std::chrono::seconds(2) ||
              child.cpuSeconds() - ranFrom < 0.25));
    const auto list = scanner.sample(SortMode::disk);

    const auto* info = find(list, child.pid());
    ASSERT_NE(info, nullptr);
    // The scan's share is the child's over the interval between the last two table reads.
    // The child was held still during each, so its own clock gives its processor time at
    // both ends exactly: on an idle machine about 100 %, on a busy one less, and the scan
    // agrees with it either way. The kernel's tick counts are cut to whole ticks, at most
    // two ticks apart from the clock over the interval.
    ASSERT_GE(watched.reads().size(), 2u);
    const auto& first = watched.reads()[watched.reads().size() - 2];
    const auto& last = watched.reads().back();
    EXPECT_EQ(first.clockBefore, first.clockAfter) << "the child ran during the table read";
    EXPECT_EQ(last.clockBefore, last.clockAfter) << "the child ran during the table read";
    ASSERT_GT(last.readAt, first.readAt);
    const double window = static_cast<double>(last.readAt - first.readAt) / 1e9;
    const double measured = (last.clockAfter - first.clockBefore) / window * 100.0;
    const double tickSeconds = host.tickToNanos() / 1e9;
    EXPECT_NEAR(info->cpu, measured, 2 * tickSeconds / window * 100.0 + 0.01)
        << "measured by the process clock: " << measured;
    // Each read's tick count is the clock's time cut to whole ticks.
    for (const auto& read : {first, last}) {
        const double counted = static_cast<double>(read.cpuTicks) * tickSeconds;
        EXPECT_LE(counted, read.clockAfter + 1e-6);
        EXPECT_GT(counted, read.clockBefore - 2 * tickSeconds);
    }
    // On a busy machine the child gets far less than a processor, but it does run.
    ASSERT_GE(last.clockBefore - first.clockAfter, 0.25) << "the child hardly ran";
    EXPECT_LT(info->cpu, 110.0);
    EXPECT_FALSE(info->isSystem);
    EXPECT_TRUE(info->diskPerSec.has_value());
    ASSERT_TRUE(info->path.has_value());
    char self[4096];
    const auto length = ::readlink("/proc/self/exe", self, sizeof self);
    ASSERT_GT(length, 0);
    EXPECT_EQ(*info->path, std::string(self, static_cast<std::size_t>(length)));

    // Memory agrees with ps's resident size for the same pid.
    const auto ps = host.runCommand("/bin/ps", {"-o", "rss=", "-p", std::to_string(child.pid())},
                                    {{"LC_ALL", "C"}}, std::chrono::seconds(10));
    ASSERT_TRUE(ps && ps->exitStatus == 0);
    const double psBytes = std::stod(ps->standardOutput) * 1024.0;
    ASSERT_TRUE(info->memory);
    EXPECT_NEAR(static_cast<double>(*info->memory), psBytes, psBytes * 0.10);
    EXPECT_GT(*info->memory, 32u << 20);

    // Through the store: a scan lists it, forceKill ends it and, once it has ended, drops it
    // from the list.
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    store->panelWillOpen();
    // A first scan of a large table on a busy machine takes long: waiting is no measurement.
    ASSERT_TRUE(loop.waitForPosted(firstScanWait));
    const auto* listed = find(store->processes(), child.pid());
    ASSERT_NE(listed, nullptr);
    const ProcInfo victim = *listed;
    store->forceKill(victim);
    EXPECT_EQ(child.reap(), SIGKILL);
    loop.advance(MonitorStore::endCheckInterval);  // the store's next look sees it ended
    EXPECT_EQ(find(store->processes(), child.pid()), nullptr);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "«" + victim.name + "» завершён");
    EXPECT_FALSE(store->message()->isError);
    store->panelDidClose();
}

TEST(RealMachineProcesses, AKillNamingAnotherStartTimeSignalsNothing) {
    // The row's process ended and a new one holds its pid: a start time that is not the
    // current process's stands for that.
    BusyChild child;
    ASSERT_GT(child.pid(), 0);
    platform::LinuxHost host;
    ProcessScanner scanner(host);
    const auto list = scanner.sample(SortMode::disk);
    const auto* listed = find(list, child.pid());
    ASSERT_NE(listed, nullptr);
    ProcInfo stale = *listed;
    stale.startTime += 1;

    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    store->forceKill(stale);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text,
              "Не удалось завершить «" + stale.name + "»: " + std::strerror(ESRCH));
    EXPECT_TRUE(child.isAlive());
}

TEST(RealMachineProcesses, ForceKillOfAProcessThatIsGoneReportsTheSystemText) {
    // A pid that existed a moment ago and no longer does.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ASSERT_GT(gone, 0);
    ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
    if (::kill(gone, 0) == 0) GTEST_SKIP() << "the pid was reused at once";

    platform::LinuxHost host;
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    store->forceKill(ProcInfo{gone, "ghost", std::nullopt, false, 0, std::nullopt, std::nullopt});
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text,
              std::string("Не удалось завершить «ghost»: ") + std::strerror(ESRCH));
    EXPECT_TRUE(store->message()->isError);
}

// Run as an ordinary user with ZORVIK_FOREIGN_PID naming a process of another user (the
// test command starts one as root and runs these tests as nobody): its io cannot be read,
// and the kill is refused; the administrator path, with pkexec refusing (no authentication
// agent in a test) or absent, ends in "failed" and changes nothing else.
TEST(RealMachineProcesses, AnotherUsersProcessAsAnOrdinaryUser) {
    const char* foreignPid = std::getenv("ZORVIK_FOREIGN_PID");
    if (!foreignPid) GTEST_SKIP() << "no process of another user given";
    const std::int32_t pid = std::atoi(foreignPid);
    struct stat owner {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(pid)).c_str(), &owner), 0);
    if (owner.st_uid == ::geteuid()) GTEST_SKIP() << "the given process is our own";
    EXPECT_NE(::access(("/proc/" + std::to_string(pid) + "/io").c_str(), R_OK), 0);

    platform::LinuxHost host;
    ProcessScanner scanner(host);
    scanner.sample(SortMode::disk);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto list = scanner.sample(SortMode::disk);
    const auto* info = find(list, pid);
    ASSERT_NE(info, nullptr);
    // Its executable link is not ours to read: its name comes whole from its command line,
    // not cut to the kernel's 15 bytes (the test command gives it a long name of its own).
    if (const char* name = std::getenv("ZORVIK_FOREIGN_NAME")) {
        EXPECT_EQ(info->name, name);
    }
    EXPECT_TRUE(info->isSystem);
    EXPECT_TRUE(info->memory.has_value());
    EXPECT_FALSE(info->diskPerSec.has_value());  // unreadable io: no disk rate, still listed

    const ProcInfo victim = *info;
    platform::LinuxHost noPkexec(
        "/", {"/nonexistent/pkexec", platform::AdministratorKillPrograms::defaultKillHelper()});
    for (platform::Host* via :
         {static_cast<platform::Host*>(&host), static_cast<platform::Host*>(&noPkexec)}) {
        ManualRunLoop loop;
        auto store = MonitorStore::create(*via, loop);
        store->panelWillOpen();
        ASSERT_TRUE(loop.waitForPosted(firstScanWait));
        store->panelDidClose();
        ASSERT_NE(find(store->processes(), pid), nullptr);
        store->forceKill(victim);
        EXPECT_TRUE(store->isRefreshingProcesses());  // the administrator path
        ASSERT_TRUE(loop.waitForPosted(std::chrono::seconds(60)));
        ASSERT_TRUE(store->message());
        EXPECT_EQ(store->message()->text, "Не удалось завершить «" + victim.name + "»");
        EXPECT_TRUE(store->message()->isError);
        EXPECT_NE(find(store->processes(), pid), nullptr);  // not removed
        EXPECT_EQ(::kill(pid, 0), -1);                      // not ours to signal …
        EXPECT_EQ(errno, EPERM);                            // … and still there
    }
}

// An exported COLUMNS narrows ps's output unless ps is told to print full width: every path
// ps gives agrees with the kernel's executable link.
TEST(RealMachineProcesses, AnExportedColumnsWidthCutsNoPath) {
    ASSERT_EQ(::access("/bin/ps", X_OK), 0) << "no /bin/ps (package procps)";
    const char* old = std::getenv("COLUMNS");
    const std::string kept = old ? old : "";
    ::setenv("COLUMNS", "30", 1);
    platform::LinuxHost host;
    // As the scanner runs it, but given all the time it needs: with ten thousand processes
    // on a busy machine ps takes longer than the scanner waits for it.
    const auto output =
        host.runCommand(std::string(psProgram), psArguments, {{"LC_ALL", "C"}}, firstScanWait);
    if (old) {
        ::setenv("COLUMNS", kept.c_str(), 1);
    } else {
        ::unsetenv("COLUMNS");
    }

    ASSERT_TRUE(output && output->exitStatus == 0);
    const auto entries = parsePSOutput(output->standardOutput);

    char self[4096];
    const auto length = ::readlink("/proc/self/exe", self, sizeof self);
    ASSERT_GT(length, 30);
    ASSERT_TRUE(entries.contains(::getpid()));
    EXPECT_EQ(entries.at(::getpid()).path, std::string(self, static_cast<std::size_t>(length)));
    // A cut path is the start of the kernel's (a process may also have exec'd since).
    int compared = 0;
    for (const auto& [pid, entry] : entries) {
        const auto kernel = host.executablePath(pid);
        if (entry.path.empty() || !kernel) continue;  // not ours to read, or gone
        EXPECT_FALSE(kernel->starts_with(entry.path) && *kernel != entry.path)
            << "pid " << pid << ": " << entry.path << " for " << *kernel;
        ++compared;
    }
    EXPECT_GT(compared, 0);
}

}  // namespace
}  // namespace zorvik
