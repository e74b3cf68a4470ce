// The kill bound to one process: the check shared by the application and its privileged
// helper, on real child processes of the test, and the administrator path's pkexec call.
#include "platform/linux/ProcessKill.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <chrono>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/TempTree.h"
#include "platform/linux/LinuxHost.h"
#include "support/ChildProcess.h"
#include "support/KernelThread.h"

namespace zorvik::platform {
namespace {

using namespace std::chrono_literals;

// A child that sleeps until it is killed, and its start time as the kernel reports it.
class Sleeper final : public testing::ChildProcess {
  public:
    Sleeper() : ChildProcess(testing::sleepForever) {}

    std::uint64_t startTime() const {
        std::ifstream in("/proc/" + std::to_string(pid()) + "/stat");
        std::stringstream text;
        text << in.rdbuf();
        return startTimeFromStat(text.str()).value_or(0);
    }
};

std::string statLine(const std::string& comm, const std::string& startTime) {
    return "4321 (" + comm + ") S 1 4321 4321 0 -1 4194560 0 0 0 0 15 5 0 0 20 0 1 0 " + startTime +
           " 1000 200 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0\n";
}

TEST(ProcessKill, StartTimeFromStatLines) {
    struct Case {
        std::string text;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        {statLine("bash", "98765"), 98765},
        {statLine("my (odd) app) x", "7"), 7},  // the name runs up to the last ')'
        {statLine("a b", "18446744073709551615"), 18446744073709551615u},
        {statLine("bash", "18446744073709551616"), std::nullopt},  // beyond 64 bits
        {statLine("bash", "12x"), std::nullopt},
        {statLine("bash", "-3"), std::nullopt},
        {"4321 (bash) S 1 4321 4321 0 -1 4194560 0 0 0 0 15 5", std::nullopt},  // cut short
        {"4321 bash S 1 2 3", std::nullopt},                                    // no name
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(startTimeFromStat(c.text), c.expected);
    }
}

TEST(ProcessKill, SignalsTheProcessThatStartedAtTheGivenTime) {
    Sleeper child;
    ASSERT_GT(child.pid(), 0);
    const auto start = child.startTime();
    ASSERT_GT(start, 0u);
    EXPECT_EQ(killProcessStartedAt("/proc", child.pid(), start), 0);
    EXPECT_EQ(child.reap(), SIGKILL);
    // Reaped: it no longer exists.
    EXPECT_EQ(killProcessStartedAt("/proc", child.pid(), start), ESRCH);
}

TEST(ProcessKill, AnotherProcessOnThePidIsNotSignalled) {
    // The row's process is gone and the pid now belongs to a process that started later
    // (or earlier): a misstated start time stands for it.
    Sleeper child;
    ASSERT_GT(child.pid(), 0);
    const auto start = child.startTime();
    for (const std::uint64_t stated : {start + 1, start - 1, std::uint64_t{0}}) {
        EXPECT_EQ(killProcessStartedAt("/proc", child.pid(), stated), ESRCH);
        EXPECT_TRUE(child.isAlive());
    }
}

TEST(ProcessKill, TheStartTimeIsReadFromTheGivenProcDirectory) {
    // A tree whose stat for the child's pid names another process: the check trusts it.
    Sleeper child;
    ASSERT_GT(child.pid(), 0);
    testing::TempTree tree;
    const std::string stat = "proc/" + std::to_string(child.pid()) + "/stat";
    tree.write(stat, statLine("other", std::to_string(child.startTime() + 50)));
    EXPECT_EQ(killProcessStartedAt(tree.path("proc"), child.pid(), child.startTime()), ESRCH);
    EXPECT_TRUE(child.isAlive());
    // No stat at all: gone.
    std::filesystem::remove(tree.path(stat));
    EXPECT_EQ(killProcessStartedAt(tree.path("proc"), child.pid(), child.startTime()), ESRCH);
    EXPECT_TRUE(child.isAlive());
}

TEST(ProcessKill, GroupAddressesAreRefused) {
    // kill(0) or kill(-1) would take the test (or everything) down with it.
    EXPECT_EQ(killProcessStartedAt("/proc", 0, 0), EINVAL);
    EXPECT_EQ(killProcessStartedAt("/proc", -1, 0), EINVAL);
    LinuxHost host;
    EXPECT_EQ(host.sendKill(0, 0), EINVAL);
    EXPECT_EQ(host.sendKill(-1, 0), EINVAL);
    EXPECT_EQ(host.runAdministratorKill(0, 0, "x"), std::nullopt);
    EXPECT_EQ(host.runAdministratorKill(-1, 0, "x"), std::nullopt);
}

TEST(ProcessKill, TheHostKillsThroughTheCheck) {
    Sleeper child;
    ASSERT_GT(child.pid(), 0);
    LinuxHost host;
    EXPECT_EQ(host.sendKill(child.pid(), child.startTime() + 1), ESRCH);
    EXPECT_TRUE(child.isAlive());
    EXPECT_EQ(host.errorText(ESRCH), std::string(std::strerror(ESRCH)));
    EXPECT_EQ(host.sendKill(child.pid(), child.startTime()), 0);
    EXPECT_EQ(child.reap(), SIGKILL);
}

TEST(ProcessKill, HasEndedFollowsTheProcessThroughItsPidfd) {
    Sleeper child;
    ASSERT_GT(child.pid(), 0);
    const auto start = child.startTime();
    LinuxHost host;
    EXPECT_FALSE(host.hasEnded(child.pid(), start));
    // Another start time on the pid: the process named has ended (someone else holds it).
    EXPECT_TRUE(host.hasEnded(child.pid(), start + 1));
    ASSERT_EQ(::kill(child.pid(), SIGKILL), 0);
    child.awaitZombie();
    EXPECT_TRUE(host.hasEnded(child.pid(), start));  // a zombie has ended
    EXPECT_EQ(child.reap(), SIGKILL);
    EXPECT_TRUE(host.hasEnded(child.pid(), start));  // gone
    EXPECT_FALSE(host.hasEnded(0, 0));
}

TEST(ProcessKill, KillAndWaitReturnsOnceTheProcessEnded) {
    Sleeper child;
    ASSERT_GT(child.pid(), 0);
    const auto start = child.startTime();
    EXPECT_EQ(killProcessStartedAtAndWait("/proc", child.pid(), start + 1, 1000ms), ESRCH);
    EXPECT_TRUE(child.isAlive());
    EXPECT_EQ(killProcessStartedAtAndWait("/proc", child.pid(), start, 1000ms), 0);
    EXPECT_TRUE(processHasEnded("/proc", child.pid(), start));
    EXPECT_EQ(child.reap(), SIGKILL);
}

TEST(ProcessKill, AKernelThreadTakesNoSignalAndDoesNotEnd) {
    // Root's signal goes out and is ignored; anyone else's is refused.
    const auto thread = testing::lastingKernelThread();
    ASSERT_TRUE(thread) << "no kernel thread visible in /proc";
    const int expected = ::geteuid() == 0 ? ETIMEDOUT : EPERM;
    EXPECT_EQ(killProcessStartedAtAndWait("/proc", thread->pid, thread->startTime, 200ms),
              expected);
    LinuxHost host;
    EXPECT_FALSE(host.hasEnded(thread->pid, thread->startTime));
}

// The helper pkexec runs, started directly here (without administrator rights it can still
// kill the test's own children).
int runHelper(const std::vector<std::string>& arguments) {
    LinuxHost host;
    const auto result =
        host.runCommand(ZORVIK_KILL_HELPER, arguments, {}, std::chrono::seconds(10));
    return result ? result->exitStatus : -1;
}

TEST(KillHelper, RefusesAMismatchedStartTimeAndKillsTheRightProcess) {
    Sleeper child;
    ASSERT_GT(child.pid(), 0);
    const std::string pid = std::to_string(child.pid());
    // A fork of this test program: named after its executable, as the list shows it.
    const std::string name = std::filesystem::read_symlink("/proc/self/exe").filename();
    EXPECT_EQ(runHelper({pid, std::to_string(child.startTime() + 1), name}), 2);
    EXPECT_TRUE(child.isAlive());
    EXPECT_EQ(runHelper({pid, std::to_string(child.startTime()), name}), 0);
    EXPECT_EQ(child.reap(), SIGKILL);
    EXPECT_EQ(runHelper({pid, std::to_string(child.startTime()), name}), 2);  // gone
}

std::string commOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
    std::string comm;
    std::getline(in, comm);
    return comm;
}

// An ordinary user's sleep (the test's own user when that is not root).
constexpr uid_t ordinaryUser = 65534;
void sleepAsOrdinaryUser() {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(ordinaryUser) != 0 ||
                             ::setuid(ordinaryUser) != 0))
        return;
    ::execl("/bin/sleep", "sleep", "1000", static_cast<char*>(nullptr));
}

// The helper as pkexec runs it for anyone, here started by an ordinary user: the name the
// authentication dialog shows must be the process's own.
TEST(KillHelper, SignalsOnlyTheProcessItsNameIsShownFor) {
    testing::TempTree bin("/tmp");
    std::filesystem::copy_file(ZORVIK_KILL_HELPER, bin.path("helper"));
    std::filesystem::permissions(bin.path("helper"), std::filesystem::perms::owner_all |
                                                         std::filesystem::perms::group_exec |
                                                         std::filesystem::perms::others_exec);
    std::filesystem::permissions(bin.root(), std::filesystem::perms::others_exec,
                                 std::filesystem::perm_options::add);
    auto runAsOrdinaryUser = [&](const std::vector<std::string>& arguments) {
        if (::geteuid() != 0) return runHelper(arguments);
        std::vector<std::string> all = {"--reuid=65534", "--regid=65534", "--clear-groups",
                                        bin.path("helper")};
        all.insert(all.end(), arguments.begin(), arguments.end());
        LinuxHost host;
        const auto result = host.runCommand("/usr/bin/setpriv", all, {}, 10s);
        return result ? result->exitStatus : -1;
    };
    testing::ChildProcess sleeper(sleepAsOrdinaryUser);
    ASSERT_GT(sleeper.pid(), 0);
    // Until it has become sleep.
    for (int i = 0; i < 200 && commOf(sleeper.pid()) != "sleep"; ++i)
        std::this_thread::sleep_for(5ms);
    const std::string pid = std::to_string(sleeper.pid());
    const std::string start = std::to_string(testing::startTimeOf(sleeper.pid()));

    const std::pair<std::string, int> refused[] = {
        {"firefox", 5},
        {"slee", 5},
        {"sleep ", 5},
        {"Sleep", 5},
        {"sleep\n", 64},  // not printable
        {"\xe2\x80\xaepeels", 64},
        {"sleep\xff", 64},  // not UTF-8
        {std::string(10 * 1024, 'x'), 64},
        {"", 64},
    };
    for (const auto& [name, status] : refused) {
        SCOPED_TRACE(name.substr(0, 20));
        EXPECT_EQ(runAsOrdinaryUser({pid, start, name}), status);
        EXPECT_TRUE(sleeper.isAlive());
    }
    EXPECT_EQ(runAsOrdinaryUser({pid, start, "sleep"}), 0);
    EXPECT_EQ(sleeper.reap(), SIGKILL);
}

TEST(KillHelper, ReportsKilledOnlyWhenTheProcessEnded) {
    // A kernel thread runs on after root's SIGKILL: 4; anyone else may not signal it: 3.
    const auto thread = testing::lastingKernelThread();
    ASSERT_TRUE(thread) << "no kernel thread visible in /proc";
    EXPECT_EQ(
        runHelper({std::to_string(thread->pid), std::to_string(thread->startTime), thread->name}),
        ::geteuid() == 0 ? 4 : 3);
    EXPECT_EQ(testing::startTimeOf(thread->pid), thread->startTime);
}

TEST(KillHelper, RefusesMalformedArguments) {
    Sleeper child;
    ASSERT_GT(child.pid(), 0);
    const std::string pid = std::to_string(child.pid());
    const std::string start = std::to_string(child.startTime());
    const std::vector<std::vector<std::string>> cases = {
        {},
        {pid},
        {pid, start},  // no name to check
        {pid, start, "name", "extra"},
        {"+" + pid, start},
        {" " + pid, start},
        {pid + "x", start},
        {"-" + pid, start},
        {pid, "-" + start},
        {pid, start + ".0"},
        {"1", "0"},  // the system's first process
        {"0", "0"},
        {"99999999999", start},  // beyond a pid
        {"", start},
    };
    for (const auto& arguments : cases) {
        std::string shown;
        for (const auto& a : arguments) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        EXPECT_EQ(runHelper(arguments), 64);
        EXPECT_TRUE(child.isAlive());
    }
}

// Every program finds the helper from its own executable, at the place the install gives
// libexec from bin: the package's /usr/bin/zorvik runs /usr/libexec/zorvik-kill-helper, which
// the polkit action names; a build tree keeps the same layout.
TEST(KillHelper, BelongsWithTheExecutablesOwnInstall) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/usr/bin/zorvik", "/usr/libexec/zorvik-kill-helper"},
        {"/usr/local/bin/zorvik", "/usr/local/libexec/zorvik-kill-helper"},
        {"/opt/z/bin/zorvik (deleted)", "/opt/z/libexec/zorvik-kill-helper"},  // replaced
        {"/home/u/zorvik/build/src/zorvik", "/home/u/zorvik/build/libexec/zorvik-kill-helper"},
        {"/zorvik", "/libexec/zorvik-kill-helper"},
    };
    for (const auto& [executable, helper] : cases) {
        SCOPED_TRACE(executable);
        EXPECT_EQ(AdministratorKillPrograms::killHelperOf(executable), helper);
    }
    // This test program, in the build tree beside the application, finds the helper built.
    EXPECT_EQ(AdministratorKillPrograms::defaultKillHelper(),
              std::filesystem::path(ZORVIK_KILL_HELPER).lexically_normal().string());
    EXPECT_EQ(AdministratorKillPrograms{}.helper, AdministratorKillPrograms::defaultKillHelper());
}

// pkexec is taken from the given absolute path, never from PATH: a stand-in records its
// arguments and answers "dismissed", and one on PATH would fail the test.
TEST(ProcessKill, AdministratorKillRunsPkexecAtItsPathWithAnArgumentVector) {
    EXPECT_EQ(AdministratorKillPrograms{}.pkexec, "/usr/bin/pkexec");

    testing::TempTree bin;
    const auto record = bin.path("arguments");
    const auto standIn = [&](const std::string& name, int status) {
        bin.write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record +
                            "'\nexit " + std::to_string(status) + "\n");
        std::filesystem::permissions(bin.path(name), std::filesystem::perms::owner_all);
    };
    standIn("pkexec", 0);
    standIn("system-pkexec", 126);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", bin.root().c_str(), 1);
    LinuxHost host("/", {bin.path("system-pkexec"), "/opt/z/zorvik-kill-helper"});
    // A name that could make the dialog read otherwise is shown tamed and cut at 64 bytes.
    const auto status = host.runAdministratorKill(
        4321, 98765, "evil\n\x1b[1m\xe2\x80\xaeware " + std::string(80, 'x'));
    ::setenv("PATH", oldPath.c_str(), 1);

    EXPECT_EQ(status, 126);
    std::ifstream in(record);
    std::stringstream args;
    args << in.rdbuf();
    EXPECT_EQ(args.str(),
              "--disable-internal-agent\n/opt/z/zorvik-kill-helper\n4321\n98765\n"
              "evil??[1m?ware " +
                  std::string(64 - 15, 'x') + "\n");

    LinuxHost missing("/", {bin.path("no-pkexec"), "/opt/z/zorvik-kill-helper"});
    EXPECT_EQ(missing.runAdministratorKill(4321, 98765, "x"), std::nullopt);  // nothing to start
    LinuxHost noHelper("/", {bin.path("system-pkexec"), ""});
    EXPECT_EQ(noHelper.runAdministratorKill(4321, 98765, "x"), std::nullopt);  // none found
}

}  // namespace
}  // namespace zorvik::platform
