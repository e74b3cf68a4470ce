/*
 * Checks what MonitorStore does from a kill request to its outcome: the signal, the wait for the
 * process to end, the message, the row's removal and the rescan 600 ms later. The ForceKill
 * fixture runs the store on a FakeHost whose process table, errors and surviving pids the tests
 * set. ForceKillOnLinux runs the same store on LinuxHost with real processes. Both use a
 * ManualRunLoop, whose time the tests advance themselves, so delays are checked to the
 * millisecond. Observers count the store's notifications as the evidence of scans and row changes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/LinuxHost.h"
#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"
#include "support/ChildProcess.h"
#include "support/FakeHost.h"
#include "support/KernelThread.h"

namespace zorvik {
namespace {

using namespace std::chrono_literals;
using P = StoreProperty;

// Keeps order and duplicates, so comparing the result checks both as well.
std::vector<std::int32_t> pids(const std::vector<ProcInfo>& list) {
    std::vector<std::int32_t> out;
    for (const auto& p : list) out.push_back(p.pid);
    return out;
}

// Starts each test with three listed processes and a closed panel. The counters begin after the
// first scan.
class ForceKill : public ::testing::Test {
  protected:
    void SetUp() override {
        host.table = std::vector<platform::ProcessEntry>{testing::tableEntry(300, "editor"),
                                                         testing::tableEntry(301, "daemon"),
                                                         testing::tableEntry(302, "player")};
        // Opening the panel starts a scan, whose result arrives as a posted task. The panel is
        // closed again so that a later scan comes from the kill under test.
        store->panelWillOpen();
        ASSERT_TRUE(loop.waitForPosted());
        store->panelDidClose();
        ASSERT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 301, 302}));
        // Added after the first scan, which therefore isn't counted. The refreshing flag is
        // notified when it falls too, so just its rise is counted.
        store->addObserver([this](P p) {
            if (p == P::isRefreshingProcesses && store->isRefreshingProcesses()) ++scansStarted;
            if (p == P::processes) ++processNotifications;
        });
    }

    // Returns a copy of the row as the store lists it now; for an unknown pid a placeholder named
    // "gone" comes back instead of a failure.
    ProcInfo record(std::int32_t pid) {
        for (const auto& p : store->processes())
            if (p.pid == pid) return p;
        return ProcInfo{pid, "gone", std::nullopt, false, 0, std::nullopt, std::nullopt};
    }

    testing::FakeHost host;
    ManualRunLoop loop;
    // Declared after host and loop because it is created from them; members are destroyed in
    // reverse, so the store goes before both.
    std::shared_ptr<MonitorStore> store = MonitorStore::create(host, loop);
    int scansStarted = 0;
    int processNotifications = 0;
};

TEST_F(ForceKill, NeverSignalsTheKernelInitOrItself) {
    // To kill(2), 0 means the caller's process group and a negative pid a whole group, so both
    // must be stopped before the host is called. host.pid is the pid the fake gives as the
    // program's own.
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
    // 599 + 1 = 600 ms: the two steps pin the delay from both sides.
    loop.advance(599ms);
    EXPECT_EQ(scansStarted, 0);
    loop.advance(1ms);  // the panel is closed: the rescan runs regardless
    EXPECT_EQ(scansStarted, 1);
    ASSERT_TRUE(loop.runUntil([&] { return !store->isRefreshingProcesses(); }));
}

TEST_F(ForceKill, OtherErrorsShowTheSystemTextAndChangeNothing) {
    // ESRCH makes the fake refuse the direct signal. Unlike EPERM it does not lead to the
    // administrator path.
    host.killErrors[302] = ESRCH;
    auto snapshot = record(302);
    snapshot.name = "player (old name)";  // the message names the record passed in
    store->forceKill(snapshot);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "Не удалось завершить «player (old name)»: No such process");
    EXPECT_TRUE(store->message()->isError);
    EXPECT_EQ(processNotifications, 0);
    // Far beyond the 600 ms, so a refused signal is shown to schedule no rescan at all.
    loop.advance(5s);
    EXPECT_EQ(scansStarted, 0);
}

TEST_F(ForceKill, TheKillNamesTheProcessByTheRecordsStartTime) {
    auto shown = record(301);
    // The table's entry was not given this value, so 777 can reach the host just by way of the
    // record passed in, not by a fresh lookup of the pid.
    shown.startTime = 777;  // the start time of the process the person saw
    store->forceKill(shown);
    EXPECT_EQ(host.killed, (std::vector<std::int32_t>{301}));
    EXPECT_EQ(host.killedStartTimes, (std::vector<std::uint64_t>{777}));
}

TEST_F(ForceKill, ReportedKilledOnlyOnceTheProcessHasEnded) {
    // It takes a while to end: the row and the message wait for it.
    host.survivors = {301};
    store->forceKill(record(301));
    loop.advance(300ms);
    EXPECT_FALSE(store->message());
    EXPECT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 301, 302}));
    // A whole interval is advanced after this, so at least one check falls inside it wherever the
    // previous 300 ms left off.
    host.survivors.clear();
    loop.advance(MonitorStore::endCheckInterval);
    EXPECT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 302}));
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "«daemon» завершён");
    EXPECT_FALSE(store->message()->isError);
    // The rescan follows the outcome by six tenths.
    loop.advance(599ms);
    // Still none, though over 600 ms have passed since the signal: the delay counts from the
    // outcome.
    EXPECT_EQ(scansStarted, 0);
    loop.advance(1ms);
    EXPECT_EQ(scansStarted, 1);
    ASSERT_TRUE(loop.runUntil([&] { return !store->isRefreshingProcesses(); }));
}

TEST_F(ForceKill, AnEndedProcessTakesOnlyItsOwnRow) {
    // While "daemon" was ending, a scan already listed a new process on its pid.
    host.survivors = {301};
    store->forceKill(record(301));
    auto successor = testing::tableEntry(301, "newcomer");
    // Same pid, but another start time and name: removing rows by pid alone would take this
    // process off the list.
    successor.startTime = 9000;
    host.table = std::vector<platform::ProcessEntry>{testing::tableEntry(300, "editor"), successor,
                                                     testing::tableEntry(302, "player")};
    store->panelWillOpen();
    ASSERT_TRUE(loop.waitForPosted());
    store->panelDidClose();
    host.survivors.clear();
    loop.advance(MonitorStore::endCheckInterval);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "«daemon» завершён");
    EXPECT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 301, 302}));
    // The pid list looks the same with either process, so the name shows that the row is the new
    // one.
    EXPECT_EQ(record(301).name, "newcomer");
}

TEST_F(ForceKill, ASignalThatEndsNothingFailsAndTheRowStays) {
    // The signal went out (a kernel thread takes SIGKILL and runs on).
    host.survivors = {301};
    store->forceKill(record(301));
    EXPECT_EQ(host.killed, (std::vector<std::int32_t>{301}));
    // One millisecond before the wait runs out nothing is reported yet, neither success nor
    // failure.
    loop.advance(MonitorStore::endWait - 1ms);
    EXPECT_FALSE(store->message());
    loop.advance(1ms);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "Не удалось завершить «daemon»");
    EXPECT_TRUE(store->message()->isError);
    // A failed kill must not even notify about the process list, since no row changed.
    EXPECT_EQ(processNotifications, 0);
    EXPECT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 301, 302}));
    EXPECT_GE(host.callCount("hasEnded"), 2);  // looked more than once, never blocked
    loop.advance(599ms);
    EXPECT_EQ(scansStarted, 0);
    loop.advance(1ms);  // the rescan shows the process as it is
    EXPECT_EQ(scansStarted, 1);
    ASSERT_TRUE(loop.runUntil([&] { return !store->isRefreshingProcesses(); }));
    EXPECT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 301, 302}));
}

TEST_F(ForceKill, TheWaitForTheEndHoldsTheStoreWeakly) {
    host.survivors = {301};
    store->forceKill(record(301));
    std::weak_ptr<MonitorStore> weak = store;
    store.reset();
    // The fixture held the last reference: if the waiting check kept a shared one, the store would
    // still be alive here.
    EXPECT_TRUE(weak.expired());
    loop.advance(2s);
    // The check must not schedule itself again once the store is gone.
    EXPECT_EQ(loop.pendingCount(), 0u);
}

// EPERM on the direct signal hands the kill to the administrator helper, whose exit status decides
// the outcome.
TEST_F(ForceKill, PermissionRefusedTakesTheAdministratorPath) {
    struct Case {
        std::optional<int> exitStatus;
        const char* text;
        bool isError;
        bool removed;
    };
    // Exit statuses 0 and 2 count as ended and remove the row. 126 has the message for a cancelled
    // request; the others, and no status at all, share the general failure, which here carries no
    // system text.
    const Case cases[] = {
        {0, "«editor» завершён", false, true},
        {2, "«editor» завершён", false, true},              // it had ended before the helper looked
        {4, "Не удалось завершить «editor»", true, false},  // signalled, still running
        {5, "Не удалось завершить «editor»", true, false},  // the helper saw another name
        {126, "Завершение отменено", true, false},
        {127, "Не удалось завершить «editor»", true, false},
        {1, "Не удалось завершить «editor»", true, false},
        {std::nullopt, "Не удалось завершить «editor»", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        host.killErrors[300] = EPERM;
        host.adminExitStatus = c.exitStatus;
        // Read afresh on each round: the rescan that closed the previous round has put 300 back on
        // the list.
        const ProcInfo victim = record(300);
        store->forceKill(victim);
        EXPECT_TRUE(store->isRefreshingProcesses());  // busy while the dialog is open
        // The busy flag rose for the dialog, and the observer counted that as a scan. Without this
        // reset the check for one rescan below would see two.
        scansStarted = 0;
        ASSERT_TRUE(loop.waitForPosted());
        ASSERT_TRUE(store->message());
        EXPECT_EQ(store->message()->text, c.text);
        EXPECT_EQ(store->message()->isError, c.isError);
        // 300 is the first row, and 301 and 302 remain after its removal, so the front element
        // alone tells whether it went.
        EXPECT_EQ(pids(store->processes()).front() != 300, c.removed);
        // The helper gets the start time and name besides the pid, so it can tell a process that
        // has since taken over the pid.
        EXPECT_EQ(host.adminKills.back(),
                  (testing::FakeHost::AdminKill{300, victim.startTime, "editor"}));
        loop.advance(600ms);  // every outcome rescans
        EXPECT_EQ(scansStarted, 1);
        ASSERT_TRUE(loop.runUntil([&] { return !store->isRefreshingProcesses(); }));
        EXPECT_FALSE(store->isRefreshingProcesses());
        // The next round needs this row, so a missing one stops the test here.
        ASSERT_EQ(pids(store->processes()).front(), 300);  // the fake table still lists it
    }
}

TEST_F(ForceKill, RemovesEveryEntryWithThePid) {
    host.table->push_back(
        testing::tableEntry(301, "daemon-twin"));  // a malformed table listing 301 twice
    store->panelWillOpen();
    ASSERT_TRUE(loop.waitForPosted());
    // The store lists the duplicate as it is, in table order, so the removal has to go through the
    // whole list rather than stop at the first match.
    ASSERT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 301, 302, 301}));
    store->forceKill(record(301));
    EXPECT_EQ(pids(store->processes()), (std::vector<std::int32_t>{300, 302}));
}

TEST_F(ForceKill, TheOutcomeIsDroppedWhenTheStoreIsGone) {
    host.killErrors[300] = EPERM;
    store->forceKill(record(300));
    std::weak_ptr<MonitorStore> weak = store;
    store.reset();
    // The helper's outcome is still posted after the store has gone; running it must neither
    // revive the store nor set up a rescan.
    ASSERT_TRUE(loop.waitForPosted());
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(loop.pendingCount(), 0u);
}

// The store on the machine's own kill path: LinuxHost, real processes.
class ForceKillOnLinux : public ::testing::Test {
  protected:
    // No scan is made first, so the store's list isn't filled here; the tests build their records
    // by hand, with the start time as the last field.
    void SetUp() override {
        store->addObserver([this](P p) {
            if (p == P::processes) ++processNotifications;
        });
    }

    platform::LinuxHost host;
    ManualRunLoop loop;
    std::shared_ptr<MonitorStore> store = MonitorStore::create(host, loop);
    int processNotifications = 0;
};

TEST_F(ForceKillOnLinux, AProcessThatIsNotTheOneShownIsNotSignalled) {
    // The record names a process that started at another time than the one holding the pid
    // now: the kill path itself refuses it.
    testing::ChildProcess child(testing::sleepForever);
    ASSERT_GT(child.pid(), 0);
    const std::uint64_t startTime = testing::startTimeOf(child.pid());
    ASSERT_GT(startTime, 0u);
    // The nearest wrong values on both sides: the start time has to match exactly, not just be no
    // older or no newer.
    for (const std::uint64_t shown : {startTime + 1, startTime - 1}) {
        store->forceKill(ProcInfo{child.pid(), "sleeper", std::nullopt, false, 0, std::nullopt,
                                  std::nullopt, shown});
        EXPECT_TRUE(child.isAlive());
        ASSERT_TRUE(store->message());
        // A mismatch is reported like a process that no longer exists, with the system's text for
        // ESRCH.
        EXPECT_EQ(store->message()->text,
                  "Не удалось завершить «sleeper»: " + std::string(std::strerror(ESRCH)));
        EXPECT_TRUE(store->message()->isError);
        // Gives a delayed signal time to show itself before the child is checked again.
        loop.advance(2s);
        EXPECT_TRUE(child.isAlive());
    }

    // Named by its own start time, it is killed, and reported so once it has ended.
    store->forceKill(ProcInfo{child.pid(), "sleeper", std::nullopt, false, 0, std::nullopt,
                              std::nullopt, startTime});
    // Waited for before the loop advances, so the store's next check finds the process ended. A
    // zombie still holds its pid, yet has to count as ended.
    child.awaitZombie();  // ended: a zombie until the test reaps it
    loop.advance(MonitorStore::endCheckInterval);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "«sleeper» завершён");
    EXPECT_FALSE(store->message()->isError);
    // The child's end is put down to SIGKILL, which rules out that it exited by itself.
    EXPECT_EQ(child.reap(), SIGKILL);
}

TEST_F(ForceKillOnLinux, AKernelThreadIsNotReportedKilled) {
    // Root's SIGKILL to a kernel thread succeeds as a call and ends nothing.
    ASSERT_EQ(::geteuid(), 0u) << "the signal to a kernel thread goes out for root only";
    // The thread has to outlast the test, because its start time is compared again at the end.
    const auto thread = testing::lastingKernelThread();
    ASSERT_TRUE(thread) << "no kernel thread visible in /proc";
    const ProcInfo shown{thread->pid, thread->name, std::nullopt, true,
                         0,           std::nullopt, std::nullopt, thread->startTime};
    store->forceKill(shown);
    // The same bounds as with the fake host: silent until the last millisecond of the wait, then a
    // failure.
    loop.advance(MonitorStore::endWait - 1ms);
    EXPECT_FALSE(store->message());
    loop.advance(1ms);
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "Не удалось завершить «" + thread->name + "»");
    EXPECT_TRUE(store->message()->isError);
    EXPECT_EQ(processNotifications, 0);  // its row stays
    // An unchanged start time shows that the pid still belongs to the same thread, so the failure
    // reported is true.
    EXPECT_EQ(testing::startTimeOf(thread->pid), thread->startTime);
}

}  // namespace
}  // namespace zorvik
