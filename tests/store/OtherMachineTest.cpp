// A store whose figures come from another machine's source: it publishes what the source
// delivers, whenever it delivers, and never scans this machine's processes for it.
#include <gtest/gtest.h>

#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"
#include "support/FakeHost.h"

namespace zorvik {
namespace {

using namespace std::chrono_literals;

// Keeps each request; the test answers them.
class ScriptedSource final : public FigureSource {
  public:
    // The callback is kept, not run, so a request stays unanswered until the test calls it.
    // Requests are appended in order: pending[1] is the second reading asked for, and exists once
    // the loop has reached that reading.
    void read(Deliver deliver) override { pending.push_back(std::move(deliver)); }
    std::vector<Deliver> pending;
};

class OtherMachineStore : public ::testing::Test {
  protected:
    void SetUp() override {
        store = MonitorStore::create(host, loop, source, {"web1.example.org:9100", "web1"});
        store->onStatusChange = [this] { ++statusChanges; };
    }

    // store is declared after the host, loop and source it is created with, so the fixture lets go
    // of it before they are destroyed.
    testing::FakeHost host;
    ManualRunLoop loop;
    ScriptedSource source;
    std::shared_ptr<MonitorStore> store;
    int statusChanges = 0;
};

// Inputs chosen for the percentages the store derives: 4 of 16 memory is 25 percent, and a volume
// of 100 with 25 free is 75 percent used.
MachineFigures reachable() {
    MachineFigures f;
    f.cpu = 12.5;
    f.cpuCores = {10, 15};
    f.gpu = 40.0;
    f.memory = MachineFigures::Memory{4, 16};
    f.volume = MachineFigures::Volume{100, 25};
    f.disk = MachineFigures::Disk{1000, 2000};
    return f;
}

TEST_F(OtherMachineStore, PublishesWhatTheSourceDeliversWhenItArrives) {
    store->start();
    ASSERT_EQ(source.pending.size(), 1u);
    EXPECT_EQ(statusChanges, 0);  // nothing yet: the reply is on its way
    // Delivering publishes within this call: the status change is counted with no turn of the loop
    // in between.
    source.pending[0](reachable());
    EXPECT_EQ(statusChanges, 1);
    EXPECT_EQ(store->cpu(), 12.5);
    EXPECT_EQ(store->cpuCores().size(), 2u);
    EXPECT_EQ(store->gpu(), 40.0);
    EXPECT_EQ(store->ramPercent(), 25.0);
    EXPECT_EQ(store->ssdPercent(), 75.0);
    EXPECT_EQ(store->ssdFree(), 25u);
    EXPECT_EQ(store->diskWrite(), 2000.0);
    EXPECT_EQ(store->problem(), "");
    ASSERT_TRUE(store->otherMachine());
    EXPECT_EQ(store->otherMachine()->shortName, "web1");
    loop.advance(1s);
    EXPECT_EQ(source.pending.size(), 2u);  // one reading a second
}

TEST_F(OtherMachineStore, AnUnreachableSourceLeavesDashesAndItsLineAndRecovers) {
    store->start();
    source.pending[0](reachable());
    MachineFigures away;
    away.problem = "Prometheus недоступен: соединение отклонено";
    loop.advance(1s);
    source.pending[1](away);
    // The figures of the earlier good reading are dropped, not kept as stale values: the failed
    // reading carries none, and it replaces them.
    EXPECT_FALSE(store->cpu());
    EXPECT_FALSE(store->gpu());
    EXPECT_FALSE(store->ramPercent());
    EXPECT_FALSE(store->ssdPercent());
    EXPECT_FALSE(store->diskRead());
    EXPECT_EQ(store->problem(), "Prometheus недоступен: соединение отклонено");
    loop.advance(1s);
    source.pending[2](reachable());
    EXPECT_EQ(store->cpu(), 12.5);
    EXPECT_EQ(store->problem(), "");
}

TEST_F(OtherMachineStore, NeverScansThisMachinesProcesses) {
    store->start();
    store->panelWillOpen();
    // Long enough for a store that scans locally to repeat its scan, which it does every two
    // seconds while the panel is open.
    loop.advance(5s);
    EXPECT_FALSE(store->isRefreshingProcesses());
    EXPECT_EQ(host.callCount("processTable"), 0);
    EXPECT_TRUE(store->processes().empty());
}

}  // namespace
}  // namespace zorvik
