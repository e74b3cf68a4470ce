#include <gtest/gtest.h>

#include <cerrno>

#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"
#include "support/FakeHost.h"

namespace zorvik {
namespace {

using namespace std::chrono_literals;
using P = StoreProperty;

std::vector<std::int32_t> pids(const std::vector<ProcInfo>& list) {
    std::vector<std::int32_t> out;
    for (const auto& p : list) out.push_back(p.pid);
    return out;
}

class ForceKill : public ::testing::Test {
  protected:
    void SetUp() override {
        host.table = std::vector<platform::ProcessEntry>{testing::tableEntry(300, "editor"),
                                                         testing::tableEntry(301, "daemon"),
                                                         testing::tableEntry(302, "player")};
        store->panelWillOpen();
        ASSERT_TRUE(loop.waitForPosted());
        store->panelDidClose();
        ASSERT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 301, 302}));
        store->addObserver([this](P p) {
            if (p == P::isRefreshingProcesses && store->isRefreshingProcesses()) ++scansStarted;
            if (p == P::processes) ++processNotifications;
        });
    }

    ProcInfo record(std::int32_t pid) {
        for (const auto& p : store->processes())
            if (p.pid == pid) return p;
        return ProcInfo{pid, "gone", std::nullopt, false, 0, std::nullopt, std::nullopt};
    }

    testing::FakeHost host;
    ManualRunLoop loop;
    std::shared_ptr<MonitorStore> store = MonitorStore::create(host, loop);
    int scansStarted = 0;
    int processNotifications = 0;
};

TEST_F(ForceKill, NeverSignalsTheKernelInitOrItself) {
    for (std::int32_t pid : {0, 1, host.pid, -5}) {
        store->forceKill(ProcInfo{pid, "x", std::nullopt, false, 0, std::nullopt, std::nullopt});
    }
    EXPECT_EQ(host.callCount("sendKill"), 0);
    EXPECT_FALSE(store->message());
    EXPECT_EQ(processNotifications, 0);
}

TEST_F(ForceKill, ADirectKillRemovesTheRowAndRescansAfterSixTenths) {
    store->forceKill(record(301));
    EXPECT_EQ(host.killed, (std::vector<std::int32_t>{301}));
    EXPECT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 302}));
    EXPECT_EQ(processNotifications, 1);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "«daemon» завершён");
    EXPECT_FALSE(store->message()->isError);
    loop.advance(599ms);
    EXPECT_EQ(scansStarted, 0);
    loop.advance(1ms);  // the panel is closed: the rescan runs regardless
    EXPECT_EQ(scansStarted, 1);
    ASSERT_TRUE(loop.runUntil([&] { return !store->isRefreshingProcesses(); }));
}

TEST_F(ForceKill, OtherErrorsShowTheSystemTextAndChangeNothing) {
    host.killErrors[302] = ESRCH;
    auto snapshot = record(302);
    snapshot.name = "player (old name)";  // the message names the record passed in
    store->forceKill(snapshot);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "Не удалось завершить «player (old name)»: No such process");
    EXPECT_TRUE(store->message()->isError);
    EXPECT_EQ(processNotifications, 0);
    loop.advance(5s);
    EXPECT_EQ(scansStarted, 0);
}

TEST_F(ForceKill, APidTakenOverByAnotherProcessIsNotSignalled) {
    // "daemon" ended after the list was shown; another process now holds its pid.
    host.currentStartTimes[301] = 9000;
    store->forceKill(record(301));
    EXPECT_TRUE(host.killed.empty());
    EXPECT_EQ(host.callCount("runAdministratorKill"), 0);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "Не удалось завершить «daemon»: No such process");
    EXPECT_TRUE(store->message()->isError);
    EXPECT_EQ(processNotifications, 0);
    loop.advance(5s);
    EXPECT_EQ(scansStarted, 0);

    // The row of the new process names it by its own start time: that kill goes through.
    auto successor = record(301);
    successor.startTime = 9000;
    store->forceKill(successor);
    EXPECT_EQ(host.killed, (std::vector<std::int32_t>{301}));
}

TEST_F(ForceKill, PermissionRefusedTakesTheAdministratorPath) {
    struct Case {
        std::optional<int> exitStatus;
        const char* text;
        bool isError;
        bool removed;
    };
    const Case cases[] = {
        {0, "«editor» завершён", false, true},
        {126, "Завершение отменено", true, false},
        {127, "Не удалось завершить «editor»", true, false},
        {1, "Не удалось завершить «editor»", true, false},
        {std::nullopt, "Не удалось завершить «editor»", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host.killErrors[300] = EPERM;
        host.adminExitStatus = c.exitStatus;
        const ProcInfo victim = record(300);
        store->forceKill(victim);
        EXPECT_TRUE(store->isRefreshingProcesses());  // busy while the dialog is open
        scansStarted = 0;
        ASSERT_TRUE(loop.waitForPosted());
        ASSERT_TRUE(store->message());
        EXPECT_EQ(store->message()->text, c.text);
        EXPECT_EQ(store->message()->isError, c.isError);
        EXPECT_EQ(pids(store->processes()).front() != 300, c.removed);
        EXPECT_EQ(host.adminKills.back(),
                  (testing::FakeHost::AdminKill{300, victim.startTime, "editor"}));
        loop.advance(600ms);  // every outcome rescans
        EXPECT_EQ(scansStarted, 1);
        ASSERT_TRUE(loop.runUntil([&] { return !store->isRefreshingProcesses(); }));
        EXPECT_FALSE(store->isRefreshingProcesses());
        ASSERT_EQ(pids(store->processes()).front(), 300);  // the fake table still lists it
    }
}

TEST_F(ForceKill, RemovesEveryEntryWithThePid) {
    host.table->push_back(
        testing::tableEntry(301, "daemon-twin"));  // a malformed table listing 301 twice
    store->panelWillOpen();
    ASSERT_TRUE(loop.waitForPosted());
    ASSERT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 301, 302, 301}));
    store->forceKill(record(301));
    EXPECT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 302}));
}

TEST_F(ForceKill, TheOutcomeIsDroppedWhenTheStoreIsGone) {
    host.killErrors[300] = EPERM;
    store->forceKill(record(300));
    std::weak_ptr<MonitorStore> weak = store;
    store.reset();
    ASSERT_TRUE(loop.waitForPosted());
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(loop.pendingCount(), 0u);
}

}  // namespace
}  // namespace zorvik
