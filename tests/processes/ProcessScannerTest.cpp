#include "processes/ProcessScanner.h"

#include <gtest/gtest.h>

#include <cmath>

#include "support/FakeHost.h"

namespace zorvik {
namespace {

using namespace std::string_literals;

using platform::ProcessEntry;
using platform::ProcessUsage;

constexpr std::uint64_t second = 1'000'000'000;

ProcessEntry process(std::int32_t pid, std::string comm,
                     std::optional<ProcessUsage> usage = ProcessUsage{},
                     std::uint64_t startTime = 500) {
    return ProcessEntry{pid, std::move(comm), startTime, usage};
}

ProcessUsage usage(std::uint64_t cpuTicks, std::uint64_t footprint,
                   std::optional<std::uint64_t> disk) {
    return ProcessUsage{cpuTicks, footprint, disk};
}

class ProcessScannerTest : public ::testing::Test {
  protected:
    ProcessScannerTest() {
        host.nanosPerTick = 10'000'000.0;  // 100 ticks per second
        host.clock = 100 * second;         // up for 100 s; the processes started at 5 to 9 s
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

// ps's %cpu is a lifetime average: the first list comes from two table reads instead.
TEST_F(ProcessScannerTest, FirstListComesFromTwoReadsAQuarterSecondApart) {
    setPS("10 12.5 100 /usr/bin/editor\n12 3.0 100 /usr/bin/odd\n");
    host.table = std::vector{process(10, "editor", usage(1000, 0, 5000)),
                             process(11, "worker", usage(1000, 8192, 5000)),
                             process(12, "odd", std::nullopt)};
    const auto firstRead = host.clock.load();
    std::uint64_t secondRead = 0;
    host.onSleep = [&] {
        secondRead = host.clock;
        // 25 ticks = 250 ms of processor time, and 1 KiB, over the 250 ms between the reads.
        host.table = std::vector{process(10, "editor", usage(1025, 0, 5000 + 1024)),
                                 process(11, "worker", usage(1000, 8192, 5000)),
                                 process(12, "odd", std::nullopt)};
    };
    const auto list = scanner.sample(SortMode::disk);
    EXPECT_EQ(secondRead - firstRead, 250'000'000u);
    EXPECT_EQ(host.callCount("processTable"), 2);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].pid, 10);
    EXPECT_DOUBLE_EQ(list[0].cpu, 100.0);
    EXPECT_DOUBLE_EQ(list[0].diskPerSec.value_or(-1), 4096.0);
    EXPECT_EQ(list[0].memory, 102400u);  // footprint 0: ps resident size
    EXPECT_EQ(list[0].path, "/usr/bin/editor");
    EXPECT_EQ(list[0].name, "editor");
    EXPECT_EQ(list[0].startTime, 500u);
    EXPECT_EQ(list[1].cpu, 0.0);
    EXPECT_EQ(list[1].diskPerSec, 0.0);
    EXPECT_EQ(list[1].memory, 8192u);  // footprint
    EXPECT_EQ(list[2].cpu, 3.0);       // no counters of its own: ps's figure
    EXPECT_EQ(list[2].diskPerSec, std::nullopt);

    // The next scan compares with the last read and reads once.
    host.onSleep = nullptr;
    host.clock += 2 * second;
    scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("processTable"), 3);
    EXPECT_EQ(host.callCount("sleepFor"), 1);
}

TEST_F(ProcessScannerTest, SecondScanTakesRatesFromCounters) {
    setPS("10 99.0 100 /usr/bin/editor\n");
    host.table = std::vector{process(10, "editor", usage(1000, 4096, 5000))};
    scanner.sample(SortMode::disk);
    host.clock += 2 * second;
    // 100 ticks = 1 s of CPU over 2 s; 1 MiB more disk bytes over 2 s.
    host.table = std::vector{process(10, "editor", usage(1100, 4096, 5000 + (1 << 20)))};
    const auto list = scanner.sample(SortMode::disk);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0].cpu, 50.0);
    ASSERT_TRUE(list[0].diskPerSec);
    EXPECT_DOUBLE_EQ(*list[0].diskPerSec, 524288.0);
}

TEST_F(ProcessScannerTest, TimeTakenByPsIsNotPartOfTheInterval) {
    // ps takes half a second; each scan's counters come with its table read.
    host.commandNanos = second / 2;
    setPS("10 99.0 100 /usr/bin/editor\n");
    std::uint64_t cpu = 1000;
    host.table = std::vector{process(10, "editor", usage(cpu, 4096, 5000))};
    scanner.sample(SortMode::disk);
    // Scans 2 s apart, until one finds ps's output too old and runs ps after its read.
    std::uint64_t lastRead = host.clock;
    for (int scan = 0; scan < 8; ++scan) {
        host.clock = lastRead + 2 * second;  // whatever the previous scan spent on ps
        lastRead = host.clock;
        cpu += 100;
        host.table = std::vector{process(10, "editor", usage(cpu, 4096, 5000))};
        const auto list = scanner.sample(SortMode::disk);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_DOUBLE_EQ(list[0].cpu, 50.0) << scan;
    }
    EXPECT_EQ(host.callCount("runCommand"), 2);
}

TEST_F(ProcessScannerTest, ScansMoreThanFiveSecondsApartStartAfresh) {
    setPS("10 7.0 100 /usr/bin/editor\n");
    host.table = std::vector{process(10, "editor", usage(1000, 4096, 5000))};
    scanner.sample(SortMode::disk);
    host.clock += 6 * second;
    host.table = std::vector{process(10, "editor", usage(1600, 4096, 9000))};
    // Not the 6 s average, nor ps's figure: two fresh reads, 5 ticks apart.
    host.onSleep = [&] {
        host.table = std::vector{process(10, "editor", usage(1605, 4096, 9000))};
    };
    auto list = scanner.sample(SortMode::disk);
    EXPECT_DOUBLE_EQ(list[0].cpu, 20.0);
    EXPECT_EQ(list[0].diskPerSec, 0.0);
    EXPECT_EQ(host.callCount("sleepFor"), 2);
    host.onSleep = nullptr;
    // ... and is seeded again for the next one.
    host.clock += 1 * second;
    host.table = std::vector{process(10, "editor", usage(1655, 4096, 9100))};
    list = scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("sleepFor"), 2);
    EXPECT_DOUBLE_EQ(list[0].cpu, 50.0);
    EXPECT_DOUBLE_EQ(list[0].diskPerSec.value_or(-1), 100.0);
}

TEST_F(ProcessScannerTest, ExactlyFiveSecondsStillCompares) {
    host.table = std::vector{process(10, "editor", usage(1000, 4096, 0))};
    scanner.sample(SortMode::disk);
    host.clock += 5 * second;
    host.table = std::vector{process(10, "editor", usage(1250, 4096, 0))};
    EXPECT_DOUBLE_EQ(scanner.sample(SortMode::disk)[0].cpu, 50.0);
}

TEST_F(ProcessScannerTest, ReusedPidOrCounterGoingBackwardsIsANewProcess) {
    setPS("10 3.0 100 /usr/bin/old\n11 4.0 100 /usr/bin/other\n");
    host.table = std::vector{process(10, "old", usage(90000, 4096, 900000), 500),
                             process(11, "other", usage(5000, 4096, 70000), 600)};
    scanner.sample(SortMode::disk);
    host.clock += 2 * second;
    // pid 10 now belongs to a process started later; pid 11's counters went backwards.
    host.table = std::vector{process(10, "new", usage(10, 4096, 100), 700),
                             process(11, "other", usage(4000, 4096, 60000), 600)};
    auto list = scanner.sample(SortMode::disk);
    ASSERT_EQ(list.size(), 2u);
    // Each row names its process by pid and start time, so a kill reaches only that one.
    EXPECT_EQ(list[0].startTime, 700u);
    EXPECT_EQ(list[1].startTime, 600u);
    EXPECT_EQ(list[0].cpu, 3.0);  // ps figure, no giant rate
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
    EXPECT_EQ(list[1].cpu, 4.0);
    EXPECT_EQ(list[1].diskPerSec, std::nullopt);
    // The new counters are the history from now on.
    host.clock += 2 * second;
    host.table = std::vector{process(10, "new", usage(110, 4096, 2100), 700),
                             process(11, "other", usage(4200, 4096, 60000), 600)};
    list = scanner.sample(SortMode::disk);
    EXPECT_DOUBLE_EQ(list[0].cpu, 50.0);
    EXPECT_DOUBLE_EQ(list[0].diskPerSec.value_or(-1), 1000.0);
    EXPECT_DOUBLE_EQ(list[1].cpu, 100.0);
    EXPECT_DOUBLE_EQ(list[1].diskPerSec.value_or(-1), 0.0);
}

TEST_F(ProcessScannerTest, ReusedPidWithLargerCountersIsStillANewProcess) {
    setPS("12 6.0 100 /usr/bin/new\n");
    host.table = std::vector{process(12, "old", usage(100, 4096, 1000), 500)};
    scanner.sample(SortMode::disk);
    host.clock += 2 * second;
    host.table = std::vector{process(12, "new", usage(5000, 4096, 900000), 900)};
    const auto list = scanner.sample(SortMode::disk);
    EXPECT_EQ(list[0].cpu, 6.0);
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
}

TEST_F(ProcessScannerTest, UnreadableIoGivesCpuButNoDiskRate) {
    host.table = std::vector{process(10, "daemon", usage(100, 4096, std::nullopt))};
    scanner.sample(SortMode::disk);
    host.clock += 1 * second;
    host.table = std::vector{process(10, "daemon", usage(150, 4096, std::nullopt))};
    const auto list = scanner.sample(SortMode::disk);
    EXPECT_DOUBLE_EQ(list[0].cpu, 50.0);
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
    EXPECT_EQ(list[0].memory, 4096u);
}

TEST_F(ProcessScannerTest, ProcessWithoutCountersKeepsPsFiguresAndDropsItsHistory) {
    setPS("10 8.0 50 /usr/bin/app\n");
    host.table = std::vector{process(10, "app", usage(100, 4096, 10))};
    scanner.sample(SortMode::disk);
    host.clock += 1 * second;
    host.table = std::vector{process(10, "app", std::nullopt)};
    auto list = scanner.sample(SortMode::disk);
    EXPECT_EQ(list[0].cpu, 8.0);
    EXPECT_EQ(list[0].memory, 51200u);
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
    host.clock += 1 * second;
    host.table = std::vector{process(10, "app", usage(200, 4096, 20))};
    list = scanner.sample(SortMode::disk);
    EXPECT_EQ(list[0].cpu, 8.0);  // nothing stored to compare with
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
}

TEST_F(ProcessScannerTest, ExcludesKernelInitAndItself) {
    host.pid = 4242;
    host.table = std::vector{process(0, "swapper"),   process(1, "init"), process(2, "kthreadd"),
                             process(4242, "zorvik"), process(-5, "odd"), process(300, "sh")};
    const auto list = scanner.sample(SortMode::disk);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].pid, 2);
    EXPECT_EQ(list[1].pid, 300);
}

TEST_F(ProcessScannerTest, NameAndPathSources) {
    setPS("20 0.0 0 \n21 0.0 0 /opt/Tool Box/bin/tool box\n22 0.0 0 /usr/lib/h?lper\n");
    host.paths = {{22, "/usr/lib/h\xC3\xA9lper"}, {24, "/usr/bin/\xFFodd"}, {25, ""}};
    host.commandLines = {{27, "/usr/libexec/long-helper-name\0--flag\0"s}};
    host.table = std::vector{process(20, "kworker/0:1"),   process(21, "tool"),
                             process(22, "h\xC3\xA9lper"), process(23, ""),
                             process(24, "odd"),           process(25, "empty"),
                             process(26, "a\xC3"),         process(27, "long-helper-na")};
    auto list = scanner.sample(SortMode::disk);
    ASSERT_EQ(list.size(), 8u);
    // ps gave an empty path and the kernel none: it stays empty.
    EXPECT_EQ(list[0].path, "");
    EXPECT_EQ(list[0].name, "kworker/0:1");
    // ps's path stands where the kernel gives none; the name is the kernel's alone.
    EXPECT_EQ(list[1].path, "/opt/Tool Box/bin/tool box");
    EXPECT_EQ(list[1].name, "tool");
    // The kernel's path wins over ps's escaped text.
    EXPECT_EQ(list[2].path, "/usr/lib/h\xC3\xA9lper");
    EXPECT_EQ(list[2].name, "h\xC3\xA9lper");
    EXPECT_EQ(list[3].path, std::nullopt);
    EXPECT_EQ(list[3].name, "PID 23");
    EXPECT_EQ(list[4].path, "/usr/bin/\xEF\xBF\xBDodd");
    EXPECT_EQ(list[5].path, std::nullopt);  // an empty link text is no path
    EXPECT_EQ(list[5].name, "empty");
    EXPECT_EQ(list[6].name, "a\xEF\xBF\xBD");
    EXPECT_EQ(list[7].name, "long-helper-name");  // the command line's, not the cut one
    // Names are found once in a process's life: the next scans ask the kernel nothing.
    EXPECT_EQ(host.callCount("executablePath"), 8);
    host.clock += 2 * second;
    list = scanner.sample(SortMode::disk);
    EXPECT_EQ(list[7].name, "long-helper-name");
    EXPECT_EQ(host.callCount("executablePath"), 8);
    // A process that ran another program (its short name changed) is named again.
    host.paths[20] = "/usr/bin/next";
    host.table->at(0).comm = "next";
    host.clock += 2 * second;
    list = scanner.sample(SortMode::disk);
    EXPECT_EQ(list[0].name, "next");
    EXPECT_EQ(list[0].path, "/usr/bin/next");
    EXPECT_EQ(host.callCount("executablePath"), 9);
}

TEST_F(ProcessScannerTest, FilesNotOnDiskAreNoPathAndTheNameFallsBack) {
    setPS("30 0.0 0 /memfd:sealed-91173221a7ea (deleted)\n");
    host.paths = {{31, "/usr/bin/gone (deleted)"}, {32, "/memfd:runner"}};
    host.table = std::vector{process(30, "crashpad"), process(31, "gone"), process(32, "runner")};
    const auto list = scanner.sample(SortMode::disk);
    ASSERT_EQ(list.size(), 3u);
    for (const ProcInfo& info : list) {
        EXPECT_TRUE(!info.path || info.path->empty()) << *info.path;
    }
    EXPECT_EQ(list[0].name, "crashpad");
    EXPECT_EQ(list[1].name, "gone");
    EXPECT_EQ(list[2].name, "runner");
}

// The owner is read once in a process's life, again only for a listed row (a process may take
// another user's identity), and anew for a new process on a reused pid. A process whose owner
// cannot be read has gone.
TEST_F(ProcessScannerTest, SystemFlagComparesTheOwnerReadOncePerProcessWithTheRealUid) {
    host.uid = 1000;
    host.owners = {{11, 0}, {12, 1001}, {13, std::nullopt}};
    host.table = std::vector{process(10, "mine"), process(11, "root"), process(12, "other"),
                             process(13, "gone")};
    const auto flags = [](const std::vector<ProcInfo>& list) {
        std::vector<std::pair<std::int32_t, bool>> out;
        for (const ProcInfo& row : list) out.emplace_back(row.pid, row.isSystem);
        return out;
    };
    using Flags = std::vector<std::pair<std::int32_t, bool>>;
    EXPECT_EQ(flags(scanner.sample(SortMode::cpu)), (Flags{{10, false}, {11, true}, {12, true}}));
    EXPECT_EQ(host.callCount("processOwner"), 4);

    host.clock += 2 * second;
    host.owners[11] = 1000;  // took the user's identity
    host.table->at(2) = process(12, "reused", ProcessUsage{}, 900);
    host.owners[12] = 1000;
    host.table->pop_back();
    auto list = scanner.sample(SortMode::cpu);
    EXPECT_EQ(flags(list), (Flags{{10, false}, {11, true}, {12, false}}));
    EXPECT_EQ(host.callCount("processOwner"), 5);  // only the new process's

    scanner.completeListedRow(list[1]);
    EXPECT_FALSE(list[1].isSystem);
    host.clock += 2 * second;
    EXPECT_EQ(flags(scanner.sample(SortMode::cpu)), (Flags{{10, false}, {11, false}, {12, false}}));
    EXPECT_EQ(host.callCount("processOwner"), 6);
}

TEST_F(ProcessScannerTest, CpuShareIsNeverNegativeOrNaN) {
    setPS("10 nan 1 /a\n11 -3.0 1 /b\n");
    host.table = std::vector{process(10, "a", std::nullopt), process(11, "b", std::nullopt)};
    const auto list = scanner.sample(SortMode::disk);
    EXPECT_EQ(list[0].cpu, 0.0);
    EXPECT_FALSE(std::signbit(list[1].cpu));
    EXPECT_EQ(list[1].cpu, 0.0);
}

TEST_F(ProcessScannerTest, UnreadableTableGivesEmptyListAndForgetsHistory) {
    host.table = std::vector{process(10, "app", usage(100, 4096, 10))};
    scanner.sample(SortMode::disk);
    host.clock += 1 * second;
    host.table = std::nullopt;
    EXPECT_TRUE(scanner.sample(SortMode::disk).empty());
    host.clock += 1 * second;
    host.table = std::vector{process(10, "app", usage(200, 4096, 20))};
    host.onSleep = [&] { host.table = std::vector{process(10, "app", usage(210, 4096, 20))}; };
    const auto list = scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("sleepFor"), 2);  // nothing to compare with: two reads again
    EXPECT_DOUBLE_EQ(list[0].cpu, 40.0);
    EXPECT_EQ(list[0].diskPerSec, 0.0);
}

// ps output is reused for 15 s; a failed run is never cached.
TEST_F(ProcessScannerTest, PsRunsAtMostOncePerFifteenSeconds) {
    setPS("10 1.0 1 /a\n");
    host.table = std::vector{process(10, "a")};
    const std::uint64_t psRan = host.clock;  // between the first scan's two reads, at once
    scanner.sample(SortMode::disk);
    for (const std::uint64_t after : {5 * second, 10 * second, second * 14 + 999'999'999}) {
        host.clock = psRan + after;
        scanner.sample(SortMode::disk);
        EXPECT_EQ(host.callCount("runCommand"), 1) << after;
    }
    host.clock = psRan + 15 * second;
    scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("runCommand"), 2);
    EXPECT_EQ(host.commands.back().timeLimit, ProcessScanner::psTimeLimit);
}

TEST_F(ProcessScannerTest, PsTwiceForScansSixteenSecondsApart) {
    host.table = std::vector{process(10, "a", std::nullopt)};
    setPS("10 1.0 1 /a\n");
    EXPECT_EQ(scanner.sample(SortMode::disk)[0].cpu, 1.0);
    host.clock += 16 * second;
    setPS("10 2.0 1 /a\n");
    EXPECT_EQ(scanner.sample(SortMode::disk)[0].cpu, 2.0);
    EXPECT_EQ(host.callCount("runCommand"), 2);
}

TEST_F(ProcessScannerTest, FailedPsIsNotCachedAndTooOldSnapshotIsNotUsed) {
    host.table = std::vector{process(10, "a", usage(0, 0, std::nullopt))};
    setPS("10 1.0 1 /a\n");
    scanner.sample(SortMode::disk);
    host.clock += 16 * second;
    host.commandOutput = platform::CommandOutput{1, "10 9.0 1 /a\n"};
    auto list = scanner.sample(SortMode::disk);
    EXPECT_EQ(list[0].cpu, 0.0);  // the old snapshot is too old to use
    EXPECT_EQ(list[0].memory, std::nullopt);
    EXPECT_EQ(list[0].path, std::nullopt);
    EXPECT_EQ(host.callCount("runCommand"), 2);
    host.clock += 1 * second;
    host.commandOutput = std::nullopt;  // cannot start
    scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("runCommand"), 3);
    host.clock += 1 * second;
    setPS("10 4.0 1 /a\n");
    list = scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("runCommand"), 4);
    EXPECT_EQ(list[0].memory, 1024u);
    host.clock += 1 * second;
    scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("runCommand"), 4);  // now cached
}

// A table read slower than the refresh interval: every process is rated over the time
// between its own two reads, not over one instant taken for the whole table.
TEST_F(ProcessScannerTest, EachProcessIsRatedOverTheTimeBetweenItsOwnReads) {
    const auto table = [](std::uint64_t a, std::uint64_t b, std::uint64_t c) {
        return std::vector{process(10, "a", usage(a, 4096, a * 10)),
                           process(11, "b", usage(b, 4096, b * 10)),
                           process(12, "c", usage(c, 4096, c * 10))};
    };
    host.table = table(0, 0, 0);
    scanner.sample(SortMode::disk);
    host.clock += 2 * second;
    // This read takes 3 s, one per process: a is read 3 s after its previous read, b 4 s,
    // c 5 s. Each was busy all along on one processor, writing 1000 bytes a second.
    host.entryReadNanos = second;
    host.table = table(300, 400, 500);
    auto list = scanner.sample(SortMode::disk);
    ASSERT_EQ(list.size(), 3u);
    for (const auto& p : list) {
        EXPECT_DOUBLE_EQ(p.cpu, 100.0) << p.name;
        EXPECT_DOUBLE_EQ(p.diskPerSec.value_or(-1), 1000.0) << p.name;
    }
    // A quick read 1 s later: 3 s since a was read, 2 s for b, 1 s for c.
    host.entryReadNanos = 0;
    host.clock += 1 * second;
    host.table = table(600, 600, 600);
    list = scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("sleepFor"), 1);
    for (const auto& p : list) EXPECT_DOUBLE_EQ(p.cpu, 100.0) << p.name;
}

// A process that started after the previous read has no history: its whole life is recent.
TEST_F(ProcessScannerTest, AProcessBornBetweenReadsGetsItsLifeOverItsAge) {
    host.table = std::vector{process(10, "old", usage(0, 4096, 0))};
    scanner.sample(SortMode::disk);
    const std::uint64_t previousRead = host.clock;
    host.clock += 2 * second;
    // Born 0.5 s after the previous read: 0.3 s of processor time, 6000 bytes in 1.5 s.
    const std::uint64_t born = (previousRead + second / 2) / 10'000'000;
    // Started long before the previous read but missing from it (its counters could not be
    // read then): its whole life is no recent figure.
    host.table = std::vector{process(10, "old", usage(0, 4096, 0)),
                             process(20, "new", usage(30, 4096, 6000), born),
                             process(30, "late", usage(5000, 4096, 9000), 500)};
    const auto list = scanner.sample(SortMode::disk);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_DOUBLE_EQ(list[1].cpu, 20.0);
    EXPECT_DOUBLE_EQ(list[1].diskPerSec.value_or(-1), 4000.0);
    EXPECT_EQ(list[2].cpu, 0.0);
    EXPECT_EQ(list[2].diskPerSec, std::nullopt);
}

// ps's rows are cached for 15 s; a pid that passed to a new process in the meantime is not
// given the old one's name, path, share or size.
TEST_F(ProcessScannerTest, APsRowIsOnlyForTheProcessThatHeldThePidWhenPsRan) {
    setPS("10 40.0 2048 /usr/bin/old-name\n11 5.0 2048 /usr/bin/other\n");
    host.table =
        std::vector{process(10, "old-name", usage(100, 0, 0)), process(11, "other", std::nullopt)};
    const std::uint64_t psTick = host.clock / 10'000'000;  // ps ran right after the first read
    scanner.sample(SortMode::disk);
    host.clock += 2 * second;
    host.table =
        std::vector{process(10, "new-name", usage(3, 0, 0), psTick + 75),  // 0.75 s after ps
                    process(11, "other", std::nullopt, psTick - 1)};       // just before ps
    const auto list = scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("runCommand"), 1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].name, "new-name");
    EXPECT_EQ(list[0].path, std::nullopt);
    EXPECT_EQ(list[0].memory, std::nullopt);
    EXPECT_DOUBLE_EQ(list[0].cpu, 2.0);  // its own: 30 ms in its 1.5 s
    EXPECT_EQ(list[1].path, "/usr/bin/other");
    EXPECT_EQ(list[1].cpu, 5.0);
}

// A parent that reaps a child gets the child's lifetime bytes added to its own counter.
TEST_F(ProcessScannerTest, AReapedChildsBytesAreNotShownAgainForItsParent) {
    constexpr std::uint64_t GiB = 1ull << 30;
    const auto shell = [](std::uint64_t disk) {
        return process(10, "bash", usage(0, 4096, disk), 500);
    };
    const auto child = [](std::int32_t pid, std::uint64_t disk) {
        auto entry = process(pid, "tar", usage(0, 4096, disk), 600);
        entry.parentPid = 10;
        return entry;
    };
    const auto step = [&](std::vector<ProcessEntry> table) {
        host.clock += 2 * second;
        host.table = std::move(table);
        return scanner.sample(SortMode::disk);
    };
    host.table = std::vector{shell(1000), child(11, 0)};
    scanner.sample(SortMode::disk);
    auto list = step({shell(1000), child(11, GiB)});
    EXPECT_DOUBLE_EQ(list[1].diskPerSec.value_or(-1), GiB / 2.0);
    // The child wrote 4096 more bytes, ended and was reaped; the shell wrote 2000 itself.
    list = step({shell(1000 + GiB + 4096 + 2000)});
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0].diskPerSec.value_or(-1), 3048.0);

    // Another child is reaped only after the shell's counter was read: its bytes arrive in
    // the shell's counter one read later, and are still not shown again.
    const std::uint64_t base = 1000 + GiB + 4096 + 2000;
    step({shell(base), child(12, 0)});
    step({shell(base), child(12, 2 * GiB)});
    list = step({shell(base)});
    EXPECT_EQ(list[0].diskPerSec, 0.0);
    list = step({shell(base + 2 * GiB + 100)});
    EXPECT_DOUBLE_EQ(list[0].diskPerSec.value_or(-1), 50.0);
    // What was owed is settled: the shell's own bytes count in full again.
    list = step({shell(base + 2 * GiB + 100 + 6000)});
    EXPECT_DOUBLE_EQ(list[0].diskPerSec.value_or(-1), 3000.0);
}

// A ps that does not end in time is cut off: the scan ends without it, and ps runs again only
// once its refresh interval has passed (a quick failure is tried again at once: see above).
TEST_F(ProcessScannerTest, AHangingPsIsCutOffAndTriedAgainAfterTheRefreshInterval) {
    setPS("10 1.0 1 /usr/bin/a\n");
    host.commandNanos = 600 * second;
    host.table = std::vector{process(10, "a")};
    const std::uint64_t start = host.clock;
    auto list = scanner.sample(SortMode::disk);
    // Between the two reads, ps's time limit outlasts the pause.
    EXPECT_EQ(host.clock - start, 3 * second);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "a");
    EXPECT_EQ(list[0].path, std::nullopt);
    host.commandNanos = 0;
    for (int scan = 1; scan <= 5; ++scan) {
        host.clock += 2 * second;
        list = scanner.sample(SortMode::disk);
        EXPECT_EQ(host.callCount("runCommand"), 1) << scan;
        scanner.refreshPSAhead(std::chrono::seconds(2));
    }
    // The next scan, 15 s after the cut-off ps began, has it run ahead.
    EXPECT_EQ(host.callCount("runCommand"), 2);
    host.clock += 2 * second;
    list = scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("runCommand"), 2);
    EXPECT_EQ(list[0].path, "/usr/bin/a");
}

// ps runs between the first scan's two reads and ahead of the scan that would find its
// output too old, so no later scan waits for it.
TEST_F(ProcessScannerTest, PsRunsInThePauseAndAheadOfTheScanThatNeedsIt) {
    setPS("10 1.0 1 /a\n");
    host.commandNanos = second / 10;
    host.table = std::vector{process(10, "a")};
    std::vector<std::uint64_t> reads;
    const std::uint64_t start = host.clock;
    host.onSleep = [&] { reads.push_back(host.clock - start); };
    scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("runCommand"), 1);
    EXPECT_EQ(reads, (std::vector<std::uint64_t>{250'000'000}));  // 100 ms of ps, 150 ms pause
    for (int scan = 1; scan <= 6; ++scan) {
        host.clock += 2 * second;
        scanner.sample(SortMode::disk);
        scanner.refreshPSAhead(std::chrono::seconds(2));
    }
    // 12.25 s after ps ran, the next scan (at 14.25 s) could still use it: not yet.
    EXPECT_EQ(host.callCount("runCommand"), 1);
    host.clock += 2 * second;
    const std::uint64_t beforeScan = host.clock;
    scanner.sample(SortMode::disk);
    EXPECT_EQ(host.clock, beforeScan);                // the scan did not run ps
    scanner.refreshPSAhead(std::chrono::seconds(2));  // 14.25 s: at 16.25 s it would be too old
    EXPECT_EQ(host.callCount("runCommand"), 2);
    host.clock += 2 * second - second / 10;
    scanner.sample(SortMode::disk);
    EXPECT_EQ(host.callCount("runCommand"), 2);
    EXPECT_EQ(host.callCount("sleepFor"), 1);
}

// When ps is next due, from a scan's end: the moment its output turns 15 s old, or a cut-off
// ps may run again, and only when that comes within the given horizon.
TEST_F(ProcessScannerTest, PsIsDueWhenItsOutputTurnsTooOldOrACutOffPsMayRunAgain) {
    using std::chrono::nanoseconds;
    host.table = std::vector{process(10, "a")};
    setPS("10 1.0 1 /a\n");
    scanner.sample(SortMode::cpu);  // ps runs in the first scan's pause, at 0 s
    struct Case {
        std::uint64_t at;  // since that ps
        std::optional<nanoseconds> due;
    };
    const std::uint64_t ran = host.clock - ProcessScanner::baselineInterval.count();
    for (const Case c : {Case{2 * second, std::nullopt}, Case{12 * second, std::nullopt},
                         Case{13 * second, nanoseconds(2 * second)},
                         Case{14 * second + second / 4, nanoseconds(3 * second / 4)},
                         Case{15 * second, nanoseconds(0)}, Case{20 * second, nanoseconds(0)}}) {
        host.clock = ran + c.at;
        EXPECT_EQ(scanner.psDueIn(std::chrono::seconds(2)), c.due) << c.at;
    }

    // A ps cut off for time: the next one may run 15 s after it began, cache or none.
    ProcessScanner fresh(host);
    host.commandNanos = 600 * second;
    host.clock = 100 * second;
    fresh.sample(SortMode::cpu);
    host.commandNanos = 0;
    for (const Case c : {Case{3 * second, std::nullopt}, Case{14 * second, nanoseconds(second)},
                         Case{16 * second, nanoseconds(0)}}) {
        host.clock = 100 * second + c.at;
        EXPECT_EQ(fresh.psDueIn(std::chrono::seconds(2)), c.due) << c.at;
    }
    // Never run (or every run failed at once): due now.
    host.commandOutput = std::nullopt;
    ProcessScanner failing(host);
    failing.sample(SortMode::cpu);
    EXPECT_EQ(failing.psDueIn(std::chrono::seconds(2)), nanoseconds(0));
}

// Only the disk order reads the disk counters. Turning to it, the scan reads the table twice
// as a first scan does, so that its rates are as true as ever; CPU and memory keep going.
TEST_F(ProcessScannerTest, DiskCountersAreReadOnlyForTheDiskOrder) {
    setPS("10 1.0 100 /usr/bin/editor\n");
    std::uint64_t cpu = 1000, disk = 5000;
    const auto run = [&](SortMode mode) {
        host.clock += 2 * second;
        cpu += 100;
        disk += 1 << 20;
        host.table = std::vector{process(10, "editor", usage(cpu, 4096, disk))};
        host.onSleep = [&] {
            cpu += 25;
            disk += 1 << 18;
            host.table = std::vector{process(10, "editor", usage(cpu, 4096, disk))};
        };
        return scanner.sample(mode);
    };
    run(SortMode::cpu);
    auto list = run(SortMode::cpu);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0].cpu, 50.0);
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
    EXPECT_EQ(host.callCount("processTableWithoutDisk"), 3);  // a first scan, then one more
    EXPECT_EQ(host.callCount("processTable"), 0);

    list = run(SortMode::disk);  // two reads 250 ms apart: 1/4 MiB over 1/4 s
    ASSERT_EQ(list.size(), 1u);
    EXPECT_DOUBLE_EQ(list[0].cpu, 100.0);
    EXPECT_DOUBLE_EQ(list[0].diskPerSec.value_or(-1), 1048576.0);
    EXPECT_EQ(host.callCount("processTable"), 2);
    EXPECT_EQ(host.callCount("sleepFor"), 2);

    list = run(SortMode::disk);  // one read, compared with the last
    EXPECT_DOUBLE_EQ(list[0].diskPerSec.value_or(-1), 524288.0);
    EXPECT_EQ(host.callCount("sleepFor"), 2);
    list = run(SortMode::memory);  // back without disk: one read, CPU still compared
    EXPECT_DOUBLE_EQ(list[0].cpu, 50.0);
    EXPECT_EQ(list[0].diskPerSec, std::nullopt);
    EXPECT_EQ(host.callCount("sleepFor"), 2);
}

TEST_F(ProcessScannerTest, ExactMemoryReplacesTheQuickCountOfTheGivenRowsOnly) {
    setPS("10 1.0 100 /a\n11 1.0 100 /b\n12 1.0 300 /c\n13 1.0 100 /d\n");
    host.table =
        std::vector{process(10, "a", usage(1, 4096, 0)), process(11, "b", usage(1, 4096, 0)),
                    process(12, "c", usage(1, 0, 0)), process(13, "d", usage(1, 4096, 0))};
    host.exactResident = {{10, 5000}, {11, 6000}, {12, 0}};  // 13 exited meanwhile
    host.table->pop_back();
    auto list = scanner.sample(SortMode::memory);
    host.table->push_back(process(13, "d", usage(1, 4096, 0)));
    list = scanner.sample(SortMode::memory);
    ASSERT_EQ(list.size(), 4u);
    host.table->pop_back();
    for (const std::size_t row : {0, 2, 3}) scanner.completeListedRow(list[row]);
    EXPECT_EQ(list[0].memory, 5000u);
    EXPECT_EQ(list[1].memory, 4096u);    // not asked for
    EXPECT_EQ(list[2].memory, 307200u);  // nothing resident of its own: ps's figure stays
    EXPECT_EQ(list[3].memory, 4096u);    // gone: the quick count stays
    EXPECT_EQ(host.callCount("residentBytes"), 3);
}

}  // namespace
}  // namespace zorvik
