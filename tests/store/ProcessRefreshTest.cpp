#include <gtest/gtest.h>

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

}  // namespace
}  // namespace zorvik
