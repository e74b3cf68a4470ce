#include "processes/ProcessScanner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/FakeHost.h"

namespace zorvik {
namespace {

using platform::ProcessEntry;
using platform::ProcessUsage;

constexpr std::uint64_t second = 1'000'000'000;

ProcessEntry process(std::int32_t pid, std::string comm, std::uint32_t uid = 1000,
                     std::optional<ProcessUsage> usage = ProcessUsage{},
                     std::uint64_t startTime = 500) {
    return ProcessEntry{pid, std::move(comm), uid, startTime, usage};
}

ProcessUsage usage(std::uint64_t cpuTicks, std::uint64_t footprint,
                   std::optional<std::uint64_t> disk) {
    return ProcessUsage{cpuTicks, footprint, disk};
}

class ProcessScannerTest : public ::testing::Test {
  protected:
    ProcessScannerTest() {
        host.nanosPerTick = 10'000'000.0;  // 100 ticks per second
        host.commandOutput = platform::CommandOutput{0, ""};
    }

    void setPS(const std::string& output) { host.commandOutput = {0, output}; }

    const ProcInfo* find(const std::vector<ProcInfo>& list, std::int32_t pid) {
        for (const auto& p : list)
            if (p.pid == pid) return &p;
        return nullptr;
    }

    testing::FakeHost host;
    ProcessScanner scanner{host};
};

TEST_F(ProcessScannerTest, FirstScanUsesPsFiguresAndHasNoDiskRates) {
    setPS("10 12.5 100 /usr/bin/editor\n");
    host.table = std::vector{process(10, "editor", 1000, usage(1000, 0, 5000)),
                             process(11, "worker", 1000, usage(1000, 8192, 5000))};
    const auto list = scanner.sample();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].pid, 10);
    EXPECT_EQ(list[0].cpu, 12.5);
    EXPECT_EQ(list[0].memory, 102400u);  // footprint 0: ps resident size
    EXPECT_EQ(list[0].path, "/usr/bin/editor");
    EXPECT_EQ(list[0].name, "editor");
    EXPECT_EQ(list[0].startTime, 500u);
    EXPECT_EQ(list[1].cpu, 0.0);       // not in ps
    EXPECT_EQ(list[1].memory, 8192u);  // footprint
    for (const auto& p : list) EXPECT_EQ(p.diskPerSec, std::nullopt);
}

TEST_F(ProcessScannerTest, SecondScanTakesRatesFromCounters) {
    setPS("10 99.0 100 /usr/bin/editor\n");
    host.table = std::vector{process(10, "editor", 1000, usage(1000, 4096, 5000))};
    scanner.sample();
    host.clock += 2 * second;
    // 100 ticks = 1 s of CPU over 2 s; 1 MiB more disk bytes over 2 s.
    host.table = std::vector{process(10, "editor", 1000, usage(1100, 4096, 5000 + (1 << 20)))};
    const auto list = scanner.sample();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0].cpu, 50.0);
    ASSERT_TRUE(list[0].diskPerSec);
    EXPECT_DOUBLE_EQ(*list[0].diskPerSec, 524288.0);
}

TEST_F(ProcessScannerTest, TimeTakenByPsIsNotPartOfTheInterval) {
    // ps takes half a second; the counters come with the table, read before it.
    host.commandNanos = second / 2;
    setPS("10 99.0 100 /usr/bin/editor\n");
    host.table = std::vector{process(10, "editor", 1000, usage(1000, 4096, 5000))};
    scanner.sample();
    ASSERT_EQ(host.callCount("runCommand"), 1);
    host.clock += 2 * second - second / 2;  // the next table read, 2 s after the first
    host.table = std::vector{process(10, "editor", 1000, usage(1100, 4096, 5000 + (1 << 20)))};
    const auto list = scanner.sample();
    EXPECT_EQ(host.callCount("runCommand"), 1);  // cached
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0].cpu, 50.0);
    EXPECT_DOUBLE_EQ(list[0].diskPerSec.value_or(-1), 524288.0);
}

TEST_F(ProcessScannerTest, ScansMoreThanFiveSecondsApartStartAfresh) {
    setPS("10 7.0 100 /usr/bin/editor\n");
    host.table = std::vector{process(10, "editor", 1000, usage(1000, 4096, 5000))};
    scanner.sample();
    host.clock += 6 * second;
    host.table = std::vector{process(10, "editor", 1000, usage(1600, 4096, 9000))};
    auto list = scanner.sample();
    EXPECT_EQ(list[0].cpu, 7.0);
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
    // ... and is seeded again for the next one.
    host.clock += 1 * second;
    host.table = std::vector{process(10, "editor", 1000, usage(1650, 4096, 9100))};
    list = scanner.sample();
    EXPECT_DOUBLE_EQ(list[0].cpu, 50.0);
    EXPECT_DOUBLE_EQ(list[0].diskPerSec.value_or(-1), 100.0);
}

TEST_F(ProcessScannerTest, ExactlyFiveSecondsStillCompares) {
    host.table = std::vector{process(10, "editor", 1000, usage(1000, 4096, 0))};
    scanner.sample();
    host.clock += 5 * second;
    host.table = std::vector{process(10, "editor", 1000, usage(1250, 4096, 0))};
    EXPECT_DOUBLE_EQ(scanner.sample()[0].cpu, 50.0);
}

TEST_F(ProcessScannerTest, ReusedPidOrCounterGoingBackwardsIsANewProcess) {
    setPS("10 3.0 100 /usr/bin/old\n11 4.0 100 /usr/bin/other\n");
    host.table = std::vector{process(10, "old", 1000, usage(90000, 4096, 900000), 500),
                             process(11, "other", 1000, usage(5000, 4096, 70000), 600)};
    scanner.sample();
    host.clock += 2 * second;
    // pid 10 now belongs to a process started later; pid 11's counters went backwards.
    host.table = std::vector{process(10, "new", 1000, usage(10, 4096, 100), 700),
                             process(11, "other", 1000, usage(4000, 4096, 60000), 600)};
    auto list = scanner.sample();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].cpu, 3.0);  // ps figure, no giant rate
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
    EXPECT_EQ(list[1].cpu, 4.0);
    EXPECT_EQ(list[1].diskPerSec, std::nullopt);
    // The new counters are the history from now on.
    host.clock += 2 * second;
    host.table = std::vector{process(10, "new", 1000, usage(110, 4096, 2100), 700),
                             process(11, "other", 1000, usage(4200, 4096, 60000), 600)};
    list = scanner.sample();
    EXPECT_DOUBLE_EQ(list[0].cpu, 50.0);
    EXPECT_DOUBLE_EQ(list[0].diskPerSec.value_or(-1), 1000.0);
    EXPECT_DOUBLE_EQ(list[1].cpu, 100.0);
    EXPECT_DOUBLE_EQ(list[1].diskPerSec.value_or(-1), 0.0);
}

TEST_F(ProcessScannerTest, ReusedPidWithLargerCountersIsStillANewProcess) {
    setPS("12 6.0 100 /usr/bin/new\n");
    host.table = std::vector{process(12, "old", 1000, usage(100, 4096, 1000), 500)};
    scanner.sample();
    host.clock += 2 * second;
    host.table = std::vector{process(12, "new", 1000, usage(5000, 4096, 900000), 900)};
    const auto list = scanner.sample();
    EXPECT_EQ(list[0].cpu, 6.0);
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
}

TEST_F(ProcessScannerTest, UnreadableIoGivesCpuButNoDiskRate) {
    host.table = std::vector{process(10, "daemon", 0, usage(100, 4096, std::nullopt))};
    scanner.sample();
    host.clock += 1 * second;
    host.table = std::vector{process(10, "daemon", 0, usage(150, 4096, std::nullopt))};
    const auto list = scanner.sample();
    EXPECT_DOUBLE_EQ(list[0].cpu, 50.0);
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
    EXPECT_EQ(list[0].memory, 4096u);
}

TEST_F(ProcessScannerTest, ProcessWithoutCountersKeepsPsFiguresAndDropsItsHistory) {
    setPS("10 8.0 50 /usr/bin/app\n");
    host.table = std::vector{process(10, "app", 1000, usage(100, 4096, 10))};
    scanner.sample();
    host.clock += 1 * second;
    host.table = std::vector{process(10, "app", 1000, std::nullopt)};
    auto list = scanner.sample();
    EXPECT_EQ(list[0].cpu, 8.0);
    EXPECT_EQ(list[0].memory, 51200u);
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
    host.clock += 1 * second;
    host.table = std::vector{process(10, "app", 1000, usage(200, 4096, 20))};
    list = scanner.sample();
    EXPECT_EQ(list[0].cpu, 8.0);  // nothing stored to compare with
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
}

TEST_F(ProcessScannerTest, ExcludesKernelInitAndItself) {
    host.pid = 4242;
    host.table = std::vector{process(0, "swapper"),   process(1, "init"), process(2, "kthreadd"),
                             process(4242, "zorvik"), process(-5, "odd"), process(300, "sh")};
    const auto list = scanner.sample();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].pid, 2);
    EXPECT_EQ(list[1].pid, 300);
}

TEST_F(ProcessScannerTest, NameAndPathSources) {
    setPS("20 0.0 0 \n21 0.0 0 /opt/Tool Box/bin/tool box\n");
    host.paths = {{22, "/usr/lib/helper"}, {24, "/usr/bin/\xFFodd"}, {25, ""}};
    host.table = std::vector{
        process(20, "kworker/0:1"), process(21, "tool"),  process(22, "helper"), process(23, ""),
        process(24, "odd"),         process(25, "empty"), process(26, "a\xC3")};
    const auto list = scanner.sample();
    ASSERT_EQ(list.size(), 7u);
    // ps gave an empty path: it stays empty and the kernel is not asked.
    EXPECT_EQ(list[0].path, "");
    EXPECT_EQ(list[0].name, "kworker/0:1");
    EXPECT_EQ(list[1].name, "tool box");
    EXPECT_EQ(list[2].path, "/usr/lib/helper");
    EXPECT_EQ(list[2].name, "helper");
    EXPECT_EQ(list[3].path, std::nullopt);
    EXPECT_EQ(list[3].name, "PID 23");
    EXPECT_EQ(list[4].path, "/usr/bin/\xEF\xBF\xBDodd");
    EXPECT_EQ(list[5].path, std::nullopt);  // an empty link text is no path
    EXPECT_EQ(list[5].name, "empty");
    EXPECT_EQ(list[6].name, "a\xEF\xBF\xBD");
    EXPECT_EQ(host.callCount("executablePath"), 5);  // only for the five ps did not know
}

TEST_F(ProcessScannerTest, FilesNotOnDiskAreNoPathAndTheNameFallsBack) {
    setPS("30 0.0 0 /memfd:sealed-91173221a7ea (deleted)\n");
    host.paths = {{31, "/usr/bin/gone (deleted)"}, {32, "/memfd:runner"}};
    host.table = std::vector{process(30, "crashpad"), process(31, "gone"), process(32, "runner")};
    const auto list = scanner.sample();
    ASSERT_EQ(list.size(), 3u);
    for (const ProcInfo& info : list) {
        EXPECT_TRUE(!info.path || info.path->empty()) << *info.path;
    }
    EXPECT_EQ(list[0].name, "crashpad");
    EXPECT_EQ(list[1].name, "gone");
    EXPECT_EQ(list[2].name, "runner");
}

TEST_F(ProcessScannerTest, SystemFlagComparesOwnerWithRealUid) {
    host.uid = 1000;
    host.table =
        std::vector{process(10, "mine", 1000), process(11, "root", 0), process(12, "other", 1001)};
    const auto list = scanner.sample();
    EXPECT_FALSE(list[0].isSystem);
    EXPECT_TRUE(list[1].isSystem);
    EXPECT_TRUE(list[2].isSystem);
}

TEST_F(ProcessScannerTest, CpuShareIsNeverNegativeOrNaN) {
    setPS("10 nan 1 /a\n11 -3.0 1 /b\n");
    host.table = std::vector{process(10, "a"), process(11, "b")};
    const auto list = scanner.sample();
    EXPECT_EQ(list[0].cpu, 0.0);
    EXPECT_FALSE(std::signbit(list[1].cpu));
    EXPECT_EQ(list[1].cpu, 0.0);
}

TEST_F(ProcessScannerTest, UnreadableTableGivesEmptyListAndForgetsHistory) {
    host.table = std::vector{process(10, "app", 1000, usage(100, 4096, 10))};
    scanner.sample();
    host.clock += 1 * second;
    host.table = std::nullopt;
    EXPECT_TRUE(scanner.sample().empty());
    host.clock += 1 * second;
    host.table = std::vector{process(10, "app", 1000, usage(200, 4096, 20))};
    const auto list = scanner.sample();
    EXPECT_EQ(list[0].cpu, 0.0);
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
}

// ps output is reused for 15 s; a failed run is never cached.
TEST_F(ProcessScannerTest, PsRunsAtMostOncePerFifteenSeconds) {
    setPS("10 1.0 1 /a\n");
    host.table = std::vector{process(10, "a")};
    scanner.sample();
    host.clock += 10 * second;
    scanner.sample();
    EXPECT_EQ(host.callCount("runCommand"), 1);
    host.clock += 4'999'999'999;  // 14.999999999 s after the snapshot was requested
    scanner.sample();
    EXPECT_EQ(host.callCount("runCommand"), 1);
    host.clock += 1;  // 15 s
    scanner.sample();
    EXPECT_EQ(host.callCount("runCommand"), 2);
}

TEST_F(ProcessScannerTest, PsTwiceForScansSixteenSecondsApart) {
    host.table = std::vector{process(10, "a", 1000, usage(0, 0, std::nullopt))};
    setPS("10 1.0 1 /a\n");
    EXPECT_EQ(scanner.sample()[0].cpu, 1.0);
    host.clock += 16 * second;
    setPS("10 2.0 1 /a\n");
    EXPECT_EQ(scanner.sample()[0].cpu, 2.0);
    EXPECT_EQ(host.callCount("runCommand"), 2);
}

TEST_F(ProcessScannerTest, FailedPsIsNotCachedAndTooOldSnapshotIsNotUsed) {
    host.table = std::vector{process(10, "a", 1000, usage(0, 0, std::nullopt))};
    setPS("10 1.0 1 /a\n");
    scanner.sample();
    host.clock += 16 * second;
    host.commandOutput = platform::CommandOutput{1, "10 9.0 1 /a\n"};
    auto list = scanner.sample();
    EXPECT_EQ(list[0].cpu, 0.0);  // the old snapshot is too old to use
    EXPECT_EQ(list[0].memory, std::nullopt);
    EXPECT_EQ(list[0].path, std::nullopt);
    EXPECT_EQ(host.callCount("runCommand"), 2);
    host.clock += 1 * second;
    host.commandOutput = std::nullopt;  // cannot start
    scanner.sample();
    EXPECT_EQ(host.callCount("runCommand"), 3);
    host.clock += 1 * second;
    setPS("10 4.0 1 /a\n");
    list = scanner.sample();
    EXPECT_EQ(host.callCount("runCommand"), 4);
    EXPECT_EQ(list[0].memory, 1024u);
    host.clock += 1 * second;
    scanner.sample();
    EXPECT_EQ(host.callCount("runCommand"), 4);  // now cached
}

}  // namespace
}  // namespace zorvik
