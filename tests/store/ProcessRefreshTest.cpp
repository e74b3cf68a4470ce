#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <thread>

#include "platform/TempTree.h"
#include "platform/linux/LinuxHost.h"
#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"
#include "support/FakeHost.h"

namespace zorvik {
namespace {

using namespace std::chrono_literals;
using P = StoreProperty;

class ProcessRefresh : public ::testing::Test {
  protected:
    void SetUp() override {
        host.table =
            std::vector<platform::ProcessEntry>{testing::tableEntry(300, "editor", 64 << 20),
                                                testing::tableEntry(301, "shell", 16 << 20)};
        store->addObserver([this](P p) {
            if (p == P::isRefreshingProcesses && store->isRefreshingProcesses()) ++scansStarted;
            if (p == P::processes) ++published;
            events.push_back(p);
        });
    }

    // Waits for the scan in flight to publish (advance() may already have published it).
    void awaitScan() {
        ASSERT_TRUE(loop.runUntil([&] { return !store->isRefreshingProcesses(); }));
    }

    testing::FakeHost host;
    ManualRunLoop loop;
    std::shared_ptr<MonitorStore> store = MonitorStore::create(host, loop);
    int scansStarted = 0;
    int published = 0;
    std::vector<P> events;
};

TEST_F(ProcessRefresh, OpeningScansAtOnceAndPublishesOnTheMainThread) {
    store->panelWillOpen();
    EXPECT_TRUE(store->isRefreshingProcesses());
    EXPECT_EQ(published, 0);  // nothing is published before the main loop runs the result
    awaitScan();
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(store->isRefreshingProcesses());
    EXPECT_EQ(events,
              (std::vector<P>{P::isRefreshingProcesses, P::processes, P::isRefreshingProcesses}));
}

TEST_F(ProcessRefresh, ARefreshWhileOneIsInFlightIsDropped) {
    store->panelWillOpen();
    store->panelWillOpen();  // the first scan cannot have published yet
    EXPECT_EQ(scansStarted, 1);
    awaitScan();
    EXPECT_EQ(published, 1);
    // The second opening replaced the timer; one timer remains.
    EXPECT_EQ(loop.pendingCount(), 1u);
}

TEST_F(ProcessRefresh, RefreshesEveryTwoSecondsOnlyWhileOpen) {
    store->panelWillOpen();
    awaitScan();
    loop.advance(1999ms);
    EXPECT_EQ(scansStarted, 1);
    loop.advance(1ms);
    EXPECT_EQ(scansStarted, 2);
    awaitScan();
    store->panelDidClose();
    EXPECT_EQ(loop.pendingCount(), 0u);
    loop.advance(10s);
    EXPECT_EQ(scansStarted, 2);
}

TEST_F(ProcessRefresh, ClosingDuringAScanStillPublishesAndKeepsTheList) {
    store->panelWillOpen();
    store->panelDidClose();
    awaitScan();
    EXPECT_EQ(published, 1);
    EXPECT_FALSE(store->isRefreshingProcesses());
    const auto kept = store->processes();
    loop.advance(10s);
    EXPECT_EQ(store->processes(), kept);  // never cleared when closed
}

// Each scan gives back what it freed, once, after its list is out (the list's strings were
// allocated by the scan thread, whose allocator otherwise keeps their pages); a closed panel
// scans nothing and releases nothing.
TEST_F(ProcessRefresh, EachScanGivesItsFreedMemoryBackOnce) {
    // The worker releases after it posted the list: wait for the job's end, not for a post.
    const auto releasedAfterScan = [this](int count) {
        awaitScan();
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (host.callCount("releaseFreeMemory") < count &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        return host.callCount("releaseFreeMemory");
    };
    EXPECT_EQ(host.callCount("releaseFreeMemory"), 0);
    store->panelWillOpen();
    EXPECT_EQ(releasedAfterScan(1), 1);
    loop.advance(2s);
    EXPECT_EQ(releasedAfterScan(2), 2);
    EXPECT_EQ(scansStarted, 2);
    store->panelDidClose();
    loop.advance(10s);
    EXPECT_EQ(scansStarted, 2);
    EXPECT_EQ(host.callCount("releaseFreeMemory"), 2);
}

// ps runs between refreshes at the moment its output turns 15 s old: never inside a refresh
// after the first (which runs it between its two reads), and once in each 15 s while the panel
// is open: four times in a minute's first 59 s, where running it a refresh ahead of need would
// make five (every 14 s). Closing the panel drops the pending run.
TEST_F(ProcessRefresh, PsRunsWhenItsOutputTurnsTooOldBetweenRefreshes) {
    host.commandOutput = {0, "300 1.0 100 /usr/bin/editor\n"};
    const auto psRuns = [this] { return host.callCount("runCommand"); };
    store->panelWillOpen();
    awaitScan();
    ASSERT_EQ(psRuns(), 1);
    int fromTimer = 0;
    for (int tenth = 1; tenth <= 590; ++tenth) {
        const int runs = psRuns();
        const std::size_t pending = loop.pendingCount();
        host.clock += 100'000'000;
        loop.advance(100ms);
        // Only the timer of the run between refreshes is a one-shot here.
        if (loop.pendingCount() < pending) {
            ASSERT_TRUE(loop.runUntil([&] { return psRuns() == runs + 1; })) << tenth;
            ++fromTimer;
        }
        const int beforeScan = psRuns();
        awaitScan();
        EXPECT_EQ(psRuns(), beforeScan) << "a refresh ran ps at " << tenth;
    }
    EXPECT_EQ(fromTimer, 3);
    EXPECT_EQ(psRuns(), 4);

    // Within the next 15 s a run between refreshes is pending again; closing drops it.
    for (int second = 0; second < 15 && loop.pendingCount() < 2; ++second) {
        host.clock += 1'000'000'000;
        loop.advance(1s);
        awaitScan();
    }
    ASSERT_EQ(loop.pendingCount(), 2u);  // the refresh and the run between refreshes
    store->panelDidClose();
    EXPECT_EQ(loop.pendingCount(), 0u);
}

// A scan that takes longer than the refresh interval: the timer's refreshes while it runs
// are dropped, not queued, and refreshing goes on once it has published.
TEST_F(ProcessRefresh, RefreshesNeverPileUpBehindASlowScan) {
    std::promise<void> release;
    auto released = release.get_future().share();
    host.onSleep = [released] { released.wait(); };  // the first scan's pause between reads
    store->panelWillOpen();
    loop.advance(2s);
    loop.advance(2s);
    loop.advance(2s);
    EXPECT_EQ(scansStarted, 1);
    EXPECT_TRUE(store->isRefreshingProcesses());
    release.set_value();
    awaitScan();
    EXPECT_EQ(published, 1);
    loop.advance(2s);
    EXPECT_EQ(scansStarted, 2);
    awaitScan();
    EXPECT_EQ(published, 2);
}

// What the panel shows follows the chosen order and is cut at 60 rows.
TEST_F(ProcessRefresh, VisibleProcessesFollowTheSortModeAndTheRowLimit) {
    constexpr int count = 70;
    struct Figures {
        std::int32_t pid;
        std::uint64_t cpuTicks, memory, diskBytes;
    };
    // Three different orders: by cpu ascending pid, by memory and by disk two others.
    std::vector<Figures> figures;
    for (int i = 0; i < count; ++i) {
        figures.push_back({300 + i, static_cast<std::uint64_t>(i + 1),
                           static_cast<std::uint64_t>(16 + (i * 37) % count) << 20,
                           static_cast<std::uint64_t>(1 + (i * 53) % count) << 12});
    }
    const auto table = [&](bool later) {
        std::vector<platform::ProcessEntry> entries;
        for (const auto& f : figures) {
            auto entry = testing::tableEntry(f.pid, "p", f.memory);
            entry.usage->cpuTime = later ? 1000 + f.cpuTicks : 1000;
            entry.usage->diskBytes = later ? f.diskBytes : 0;
            entries.push_back(entry);
        }
        return entries;
    };
    host.table = table(false);
    host.onSleep = [&] { host.table = table(true); };
    store->panelWillOpen();
    awaitScan();
    ASSERT_EQ(store->processes().size(), static_cast<std::size_t>(count));

    const auto expected = [&](auto key) {
        auto sorted = figures;
        std::sort(sorted.begin(), sorted.end(),
                  [&](const Figures& a, const Figures& b) { return key(a) > key(b); });
        std::vector<std::int32_t> top;
        for (int i = 0; i < 60; ++i) top.push_back(sorted[static_cast<std::size_t>(i)].pid);
        return top;
    };
    const auto shown = [&] {
        std::vector<std::int32_t> out;
        for (const auto& p : store->visibleProcesses()) out.push_back(p.pid);
        return out;
    };
    EXPECT_EQ(shown(), expected([](const Figures& f) { return f.cpuTicks; }));
    store->setSortMode(SortMode::memory);
    EXPECT_EQ(shown(), expected([](const Figures& f) { return f.memory; }));
    EXPECT_EQ(host.callCount("processTable"), 0);  // no disk counters read so far
    // The disk order's counters are read from now on, in a scan of their own at once.
    host.table = table(false);
    store->setSortMode(SortMode::disk);
    EXPECT_TRUE(store->isRefreshingProcesses());
    awaitScan();
    EXPECT_EQ(host.callCount("processTable"), 2);  // two reads, as a first scan makes
    EXPECT_EQ(shown(), expected([](const Figures& f) { return f.diskBytes; }));
    store->setSortMode(SortMode::cpu);
    EXPECT_FALSE(store->isRefreshingProcesses());
}

// The real table reader with a ps on the scanner's path that never ends: the scan gives up on
// it at its time limit, publishes what the kernel gave, and the next refresh proceeds.
TEST(ProcessRefreshWithLinuxHost, AHangingPsDoesNotStopTheNextRefresh) {
    testing::TempTree tree;
    tree.write("proc/321/stat",
               "321 (editor) S 1 1 1 0 -1 0 0 0 0 0 7 3 0 0 20 0 1 0 5 1000 200 0 0 0\n");
    tree.write("proc/321/statm", "10 20 0 0 0 0 0\n");
    tree.write("bin/ps", "#!/bin/sh\necho '321 99.0 1 /usr/bin/never-used'\nexec sleep 600\n");
    std::filesystem::permissions(tree.path("bin/ps"), std::filesystem::perms::owner_all);

    platform::LinuxHost host(tree.root());
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    int published = 0;
    store->addObserver([&](StoreProperty p) { published += p == StoreProperty::processes; });
    const auto awaitScan = [&] {
        return loop.runUntil([&] { return !store->isRefreshingProcesses(); },
                             std::chrono::seconds(30));
    };
    store->panelWillOpen();
    ASSERT_TRUE(awaitScan());
    EXPECT_EQ(published, 1);
    ASSERT_EQ(store->processes().size(), 1u);
    EXPECT_EQ(store->processes()[0].name, "editor");
    EXPECT_EQ(store->processes()[0].path, std::nullopt);
    loop.advance(2s);
    ASSERT_TRUE(awaitScan());
    EXPECT_EQ(published, 2);
    store->panelDidClose();
}

// The scans' table reads and ps (which inherits the worker's priority) run at the priority
// of the application itself: at a lowered one, a busy machine stretches them over seconds.
TEST(ProcessQueue, JobsRunAtTheApplicationsPriority) {
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    SerialQueue queue;
    std::promise<int> seen;
    queue.submit([&] {
        seen.set_value(::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid))));
    });
    EXPECT_EQ(seen.get_future().get(), own);
}

}  // namespace
}  // namespace zorvik
