/*
 * Drives the store's periodic sampling with a fake host and a manual clock. start() takes tick 1
 * at once, and the loop then gives one tick a second. Each tick reads the host, stores the
 * figures, notifies observers property by property and calls onStatusChange. CPU, memory and disk
 * are published on each tick, while the GPU and the volume follow slower schedules. Tests
 * therefore change the fake host before advancing to the tick that should see the change.
 */
#include <gtest/gtest.h>

#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"
#include "support/FakeHost.h"

namespace zorvik {
namespace {

using namespace std::chrono_literals;
using P = StoreProperty;

class StoreTick : public ::testing::Test {
  protected:
    void SetUp() override {
        host.ticks = std::vector<platform::ProcessorTicks>{{100, 0, 100, 0}, {0, 0, 200, 0}};
        host.accelerators = std::vector<platform::AcceleratorStatistics>{{{"GPU Busy", 30}}};
        // These add up to 200 used pages of the 800 installed below, at 4096 bytes each: 25
        // percent.
        host.pages = platform::MemoryPageCounts{100, 50, 50};
        host.installed = 800 * 4096;
        host.primaryVolume = platform::VolumeCapacity{1000, 250};
        host.disks = std::vector<platform::BlockDeviceCounters>{{"sda", 0, 0}};
        store = MonitorStore::create(host, loop);
        // Registered before a test calls start(), so the first tick's notifications are recorded
        // too.
        store->addObserver([this](P p) { notified.push_back(p); });
    }

    // Returns what was recorded and leaves the list empty, so each call covers the time since the
    // previous one.
    std::vector<P> takeNotifications() { return std::exchange(notified, {}); }

    testing::FakeHost host;
    ManualRunLoop loop;
    std::shared_ptr<MonitorStore> store;
    std::vector<P> notified;
};

TEST_F(StoreTick, NothingIsSampledBeforeStart) {
    // The CPU figure starts as a present 0, whereas the GPU figure starts absent.
    EXPECT_EQ(store->cpu(), 0);
    EXPECT_TRUE(store->cpuCores().empty());
    EXPECT_FALSE(store->gpu());
    EXPECT_EQ(store->ramTotal(), 0u);
    EXPECT_EQ(store->ssdTotal(), 0u);
    EXPECT_TRUE(store->processes().empty());
    EXPECT_FALSE(store->message());
    EXPECT_EQ(store->sortMode(), SortMode::cpu);
    EXPECT_EQ(store->tickCount(), 0);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(loop.pendingCount(), 0u);
}

TEST_F(StoreTick, StartTicksAtOnceWithEveryFigureThenEverySecond) {
    int statusCalls = 0;
    store->onStatusChange = [&] {
        ++statusCalls;
        // The callback sees the whole tick already stored.
        EXPECT_EQ(store->diskWrite(), 0);
        EXPECT_EQ(store->ssdTotal(), 1000u);
    };
    store->start();
    EXPECT_EQ(statusCalls, 1);
    EXPECT_EQ(store->tickCount(), 1);
    EXPECT_EQ(takeNotifications(),
              (std::vector<P>{P::cpu, P::cpuCores, P::gpu, P::ramUsed, P::ramTotal, P::ramPercent,
                              P::ssdTotal, P::ssdFree, P::ssdPercent, P::diskRead, P::diskWrite}));
    // Load is the difference between two readings, so the first reading can give only zeros, one
    // for each core.
    EXPECT_EQ(store->cpuCores().size(), 2u);  // seeded: zeros
    EXPECT_EQ(store->gpu(), 30.0);
    EXPECT_EQ(store->ramUsed(), 200u * 4096);
    EXPECT_DOUBLE_EQ(store->ramPercent().value_or(-1), 25.0);
    EXPECT_DOUBLE_EQ(store->ssdPercent().value_or(-1), 75.0);

    loop.advance(999ms);
    EXPECT_EQ(store->tickCount(), 1);
    // Against the first reading, one core gains 100 busy ticks and the other 300 idle ones.
    // Averaging the two cores' percentages would give 50 instead of 25.
    host.ticks = std::vector<platform::ProcessorTicks>{{200, 0, 100, 0}, {0, 0, 500, 0}};
    loop.advance(1ms);
    EXPECT_EQ(store->tickCount(), 2);
    EXPECT_EQ(statusCalls, 2);
    // Tick-weighted: 100 busy ticks out of 400.
    EXPECT_DOUBLE_EQ(store->cpu().value_or(-1), 25.0);
    EXPECT_EQ(store->cpuCores(), (std::vector<double>{100.0, 0.0}));
    loop.advance(3s);
    EXPECT_EQ(store->tickCount(), 5);
}

// Seven notifications come with each tick: two for CPU, three for memory, two for disk. A GPU read
// adds one and a volume read three, so tick 4 gives 8 and tick 11 gives 10.
TEST_F(StoreTick, NotificationsPerTickFollowTheSchedules) {
    store->start();
    takeNotifications();
    struct Expected {
        std::int64_t tick;
        std::size_t notifications;
        bool gpu;     // GPU read on 1, 2, 4, 6, …
        bool volume;  // volume read on 1, 11, 21, …
    };
    const Expected expected[] = {{2, 8, true, false},  {3, 7, false, false}, {4, 8, true, false},
                                 {5, 7, false, false}, {10, 8, true, false}, {11, 10, false, true},
                                 {12, 8, true, false}, {21, 10, false, true}};
    for (const auto& e : expected) {
        while (store->tickCount() < e.tick - 1) loop.advance(1s);
        // Drops what the skipped ticks recorded; the call counts taken next are baselines for the
        // same reason.
        takeNotifications();
        const int gpuCalls = host.callCount("acceleratorStatistics");
        const int volumeCalls = host.callCount("primaryVolumeCapacity");
        loop.advance(1s);
        ASSERT_EQ(store->tickCount(), e.tick);
        const auto got = takeNotifications();
        EXPECT_EQ(got.size(), e.notifications) << "tick " << e.tick;
        EXPECT_EQ(host.callCount("acceleratorStatistics") - gpuCalls, e.gpu ? 1 : 0)
            << "tick " << e.tick;
        EXPECT_EQ(host.callCount("primaryVolumeCapacity") - volumeCalls, e.volume ? 1 : 0)
            << "tick " << e.tick;
        EXPECT_EQ(got.front(), P::cpu);
        EXPECT_EQ(got.back(), P::diskWrite);
    }
}

TEST_F(StoreTick, VolumeIsReadEveryTickUntilACapacityArrives) {
    host.primaryVolume.reset();
    store->start();
    loop.advance(2s);
    // Ticks 1, 2 and 3 each tried, since none had brought a capacity.
    EXPECT_EQ(host.callCount("primaryVolumeCapacity"), 3);
    EXPECT_EQ(store->ssdTotal(), 0u);
    // With a total of 0 the percentage is 0, not the result of a division by zero.
    EXPECT_EQ(store->ssdPercent(), 0);
    host.primaryVolume = platform::VolumeCapacity{1000, 1000};  // nothing used
    loop.advance(1s);
    EXPECT_EQ(store->ssdTotal(), 1000u);
    EXPECT_EQ(store->ssdPercent(), 0);
    loop.advance(3s);
    // Tick 4 succeeded and was the fourth read; ticks 5 to 7 add none.
    EXPECT_EQ(host.callCount("primaryVolumeCapacity"), 4);
}

TEST_F(StoreTick, AnAbsentGPUReadingClearsTheFigure) {
    store->start();
    loop.advance(1s);
    EXPECT_EQ(store->gpu(), 30.0);
    // Removed after tick 2, which read the GPU; the next read is due on tick 4.
    host.accelerators.reset();
    loop.advance(1s);  // tick 3: not read, the figure stays
    EXPECT_EQ(store->gpu(), 30.0);
    loop.advance(1s);  // tick 4: read, absent
    EXPECT_FALSE(store->gpu());
}

TEST_F(StoreTick, FailedReadsPublishZerosAndTheNextTickRecovers) {
    host.ticks.reset();
    host.pages.reset();
    store->start();
    EXPECT_EQ(store->cpu(), 0);
    EXPECT_TRUE(store->cpuCores().empty());
    EXPECT_EQ(store->ramUsed(), 0u);
    // The installed size is read apart from the page counts, so the total survives their failure.
    EXPECT_EQ(store->ramTotal(), 800u * 4096);
    EXPECT_EQ(store->ramPercent(), 0);
    host.ticks = std::vector<platform::ProcessorTicks>{{1, 1, 1, 1}};
    loop.advance(1s);
    // This first successful reading already sets the number of cores, though it has nothing
    // earlier to compare with.
    EXPECT_EQ(store->cpuCores().size(), 1u);
}

TEST_F(StoreTick, NoInstalledMemoryGivesZeroPercent) {
    host.installed = 0;
    store->start();
    EXPECT_EQ(store->ramPercent(), 0);
    // The page counts still say 200 pages, yet the used figure is 0 when no installed size is
    // known.
    EXPECT_EQ(store->ramUsed(), 0u);
}

TEST_F(StoreTick, TimerDoesNothingOnceTheStoreIsGone) {
    store->start();
    std::weak_ptr<MonitorStore> weak = store;
    store.reset();
    // The repeating timer must not own the store, or it would go on sampling after its last user
    // let go.
    EXPECT_TRUE(weak.expired());
    const int before = host.callCount("processorTicks");
    loop.advance(5s);
    EXPECT_EQ(host.callCount("processorTicks"), before);
}

TEST_F(StoreTick, ObserversCanBeRemoved) {
    int calls = 0;
    const auto token = store->addObserver([&](P) { ++calls; });
    store->setSortMode(SortMode::disk);
    store->removeObserver(token);
    store->setSortMode(SortMode::memory);
    EXPECT_EQ(calls, 1);
    // The fixture's own observer stays registered and sees both changes: removing one token leaves
    // the others in place.
    EXPECT_EQ(takeNotifications(), (std::vector<P>{P::sortMode, P::sortMode}));
    EXPECT_EQ(store->sortMode(), SortMode::memory);
}

}  // namespace
}  // namespace zorvik
