// A store whose figures come from another machine's source: it publishes what the source
// delivers, whenever it delivers, and never scans this machine's processes for it.
#include <gtest/gtest.h>

#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"
#include "support/FakeHost.h"
#include "support/ScriptedSource.h"

namespace zorvik {
namespace {

using namespace std::chrono_literals;

using testing::ScriptedSource;

// Checks a store fed by a remote source, using a hand-driven clock and replies that the test
// delivers itself. Starting the store or advancing the loop puts requests in `source.pending`;
// calling an entry there hands the store its figures, and the store's getters then show what it
// published. Requests and replies are separate steps, so a test can look at the store between
// them, answer late, or not answer at all.
class OtherMachineStore : public ::testing::Test {
  protected:
    void SetUp() override {
        store = MonitorStore::create(host, loop, source, {"web1.example.org:9100", "web1"});
        store->onStatusChange = [this] { ++statusChanges; };
    }

    testing::FakeHost host;
    ManualRunLoop loop;
    ScriptedSource source;
    // Declared after the host, loop and source, so this reference is dropped before they are
    // destroyed.
    std::shared_ptr<MonitorStore> store;
    int statusChanges = 0;
};

// A complete good reading, chosen for round results: 4 of 16 memory is 25 %, and 25 free of 100 on
// the volume is 75 % used. It carries no groups and no problem.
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
    // The first request goes out on start, without the clock moving; the assertion also guards the
    // indexing below.
    ASSERT_EQ(source.pending.size(), 1u);
    EXPECT_EQ(statusChanges, 0);  // nothing yet: the reply is on its way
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
    // Only the problem is set, so the figures of the good reading before it must be withdrawn
    // rather than kept on show.
    MachineFigures away;
    away.problem = "Prometheus недоступен: соединение отклонено";
    loop.advance(1s);
    source.pending[1](away);
    EXPECT_FALSE(store->cpu());
    EXPECT_FALSE(store->gpu());
    EXPECT_FALSE(store->ramPercent());
    EXPECT_FALSE(store->ssdPercent());
    EXPECT_FALSE(store->diskRead());
    EXPECT_EQ(store->problem(), "Prometheus недоступен: соединение отклонено");
    // A failed reading does not change the pace: the next request still comes a second later.
    loop.advance(1s);
    source.pending[2](reachable());
    EXPECT_EQ(store->cpu(), 12.5);
    EXPECT_EQ(store->problem(), "");
}

TEST_F(OtherMachineStore, NeverScansThisMachinesProcesses) {
    store->start();
    store->panelWillOpen();
    // Long enough for a panel refreshed every two seconds to have come round twice after opening.
    loop.advance(5s);
    EXPECT_FALSE(store->isRefreshingProcesses());
    EXPECT_EQ(host.callCount("processTable"), 0);
    EXPECT_TRUE(store->processes().empty());
}

// The groups come with the figures, one reading in every two seconds while the panel is open
// (the first at once), and none while it is closed.
TEST_F(OtherMachineStore, AsksForGroupsOnlyWhileThePanelIsOpenAtTheListsCadence) {
    store->start();
    loop.advance(5500ms);
    EXPECT_EQ(source.pending.size(), 6u);
    EXPECT_EQ(source.readingsWithGroups(), 0);
    store->panelWillOpen();  // at 5.5 s
    // Opening asks for a reading of its own at once, in addition to those at whole seconds.
    ASSERT_EQ(source.pending.size(), 7u);
    EXPECT_EQ(source.groupsAsked.back(), SortMode::cpu);
    loop.advance(6700ms);  // to 12.2 s: asked at 7.5, 9.5 and 11.5, read at 8, 10 and 12
    ASSERT_EQ(source.pending.size(), 14u);
    // From here reading i is taken at second i - 1, so 9, 11 and 13 are those of 8, 10 and 12 s.
    for (std::size_t i = 7; i < 14; ++i)
        EXPECT_EQ(source.groupsAsked[i].has_value(), i >= 9 && i % 2 == 1) << i;
    loop.advance(1500ms);  // asked at 13.5 for the reading at 14
    // Closed at 13.7 s, which withdraws the groups asked for at 13.5: the reading at 14 goes
    // without them.
    store->panelDidClose();
    loop.advance(10s);
    // The one at opening and those at 8, 10 and 12 s.
    EXPECT_EQ(source.readingsWithGroups(), 4);
    // Fifteen up to the closing, then ten at 14 to 23 s: the figures go on while the panel is
    // closed.
    EXPECT_EQ(source.pending.size(), 25u);
}

TEST_F(OtherMachineStore, TheGroupsFollowTheSortOrder) {
    store->start();
    store->panelWillOpen();
    store->setSortMode(SortMode::memory);
    // The new order is asked for within a second, sooner than the two-second cadence counted from
    // the opening would bring it.
    loop.advance(1s);
    EXPECT_EQ(source.groupsAsked.back(), SortMode::memory);
    MachineFigures figures = reachable();
    // CPU and memory rank these two oppositely, so the first visible row tells which order is in
    // use.
    ProcessGroup small{"small", 1, 90.0, 10, 0.0}, large{"large", 2, 1.0, 500, 0.0};
    figures.groups = ProcessGroups{{small, large}, ""};
    std::vector<StoreProperty> told;
    store->addObserver([&told](StoreProperty p) { told.push_back(p); });
    source.pending.back()(figures);
    EXPECT_NE(std::find(told.begin(), told.end(), StoreProperty::groups), told.end());
    EXPECT_EQ(store->groups().rows.size(), 2u);
    ASSERT_EQ(store->visibleGroups().size(), 2u);
    EXPECT_EQ(store->visibleGroups()[0].name, "large");
    // No reply comes in between: the groups already held are sorted again.
    store->setSortMode(SortMode::cpu);
    EXPECT_EQ(store->visibleGroups()[0].name, "small");
    // A reading without groups leaves them; one with their absence says why.
    source.pending[0](reachable());
    EXPECT_EQ(store->groups().rows.size(), 2u);
    // Groups that are present but empty replace the rows, unlike a reading whose groups are unset.
    figures.groups = ProcessGroups{{}, "Нет данных о процессах"};
    source.pending[1](figures);
    EXPECT_TRUE(store->visibleGroups().empty());
    EXPECT_EQ(store->groups().absence, "Нет данных о процессах");
}

TEST_F(OtherMachineStore, AnOpeningShowsNoGroupsOfAnEarlierOne) {
    store->start();
    store->panelWillOpen();
    MachineFigures figures = reachable();
    figures.groups = ProcessGroups{{ProcessGroup{"old", 1, 5.0, 1, 1.0}}, ""};
    source.pending.back()(figures);
    ASSERT_EQ(store->groups().rows.size(), 1u);
    store->panelDidClose();
    loop.advance(60s);
    store->panelWillOpen();
    // The new opening's request is still unanswered, so the old rows were cleared by the store and
    // not replaced by a reply.
    EXPECT_TRUE(store->groups().rows.empty());
    EXPECT_EQ(source.groupsAsked.back(), SortMode::cpu);
}

}  // namespace
}  // namespace zorvik
