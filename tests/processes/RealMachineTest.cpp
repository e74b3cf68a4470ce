// Measurements of the machine the tests run on: the scanner and the kill path on the real
// /proc, ps and kill(2), with a child process the test starts and ends itself.
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "platform/linux/LinuxHost.h"
#include "processes/ProcessScanner.h"
#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"

namespace zorvik {
namespace {

// A child that spins on one processor with about 32 MiB of touched memory of its own.
class BusyChild {
  public:
    BusyChild() {
        pid_ = ::fork();
        if (pid_ == 0) {
            std::vector<char> memory(32 << 20);
            for (std::size_t i = 0; i < memory.size(); i += 4096) memory[i] = 1;
            volatile std::uint64_t counter = 0;
            for (;;) counter = counter + 1;
        }
    }
    ~BusyChild() {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    pid_t pid() const { return pid_; }

    // Processor time used so far, from the kernel's per-process clock.
    double cpuSeconds() const {
        clockid_t clock;
        timespec ts{};
        if (::clock_getcpuclockid(pid_, &clock) != 0 || ::clock_gettime(clock, &ts) != 0) return -1;
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }

    // Waits for the child's end; the signal that ended it, or 0.
    int reap() {
        int status = 0;
        reaped_ = ::waitpid(pid_, &status, 0) == pid_;
        return reaped_ && WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

const ProcInfo* find(const std::vector<ProcInfo>& list, std::int32_t pid) {
    for (const auto& p : list)
        if (p.pid == pid) return &p;
    return nullptr;
}

TEST(RealMachineProcesses, BusyChildIsMeasuredAndForceKilledThroughTheStore) {
    if (::access("/proc/self/stat", R_OK) != 0) GTEST_SKIP() << "no /proc";
    if (::access("/bin/ps", X_OK) != 0) GTEST_SKIP() << "no /bin/ps";
    BusyChild child;
    ASSERT_GT(child.pid(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // memory touched

    platform::LinuxHost host;
    ProcessScanner scanner(host);
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = child.cpuSeconds();
    scanner.sample();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const auto list = scanner.sample();
    const double cpuEnd = child.cpuSeconds();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    ASSERT_GE(cpuStart, 0);

    const auto* info = find(list, child.pid());
    ASSERT_NE(info, nullptr);
    // The share the kernel's own clock saw over (almost) the same interval. On an idle
    // machine this is 100 %; on a busy one less, and the scan must agree with it.
    const double measured = (cpuEnd - cpuStart) / wall * 100.0;
    EXPECT_NEAR(info->cpu, measured, 10.0) << "measured by the process clock: " << measured;
    EXPECT_GT(info->cpu, 20.0);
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

    // Through the store: a scan lists it, forceKill ends it and drops it from the list.
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    store->panelWillOpen();
    ASSERT_TRUE(loop.waitForPosted());
    const auto* listed = find(store->processes(), child.pid());
    ASSERT_NE(listed, nullptr);
    const ProcInfo victim = *listed;
    store->forceKill(victim);
    EXPECT_EQ(child.reap(), SIGKILL);
    EXPECT_EQ(find(store->processes(), child.pid()), nullptr);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "«" + victim.name + "» завершён");
    EXPECT_FALSE(store->message()->isError);
    store->panelDidClose();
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

// An exported COLUMNS narrows ps's output unless ps is told to print full width: every path
// ps gives agrees with the kernel's executable link.
TEST(RealMachineProcesses, AnExportedColumnsWidthCutsNoPath) {
    if (::access("/bin/ps", X_OK) != 0) GTEST_SKIP() << "no /bin/ps";
    const char* old = std::getenv("COLUMNS");
    const std::string kept = old ? old : "";
    ::setenv("COLUMNS", "30", 1);
    platform::LinuxHost host;
    const auto entries = ProcessScanner::loadPSSnapshot(host);
    if (old) {
        ::setenv("COLUMNS", kept.c_str(), 1);
    } else {
        ::unsetenv("COLUMNS");
    }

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
