#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/linux/LinuxHost.h"

namespace zorvik::platform {
namespace {

namespace fs = std::filesystem;

// A /proc tree built in a temporary directory for one test.
class FakeProcTree {
  public:
    FakeProcTree() {
        char pattern[] = "/tmp/zorvik-proc-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "proc");
    }
    ~FakeProcTree() { fs::remove_all(root_); }

    // A stat line with the given name, utime, stime and start time; other fields zero.
    static std::string statLine(int pid, const std::string& comm, std::uint64_t utime,
                                std::uint64_t stime, std::uint64_t start) {
        std::string line = std::to_string(pid) + " (" + comm + ") S 1 1 1 0 -1 4194560 0 0 0 0 " +
                           std::to_string(utime) + " " + std::to_string(stime) + " 0 0 20 0 1 0 " +
                           std::to_string(start) +
                           " 1000 200 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0\n";
        return line;
    }

    fs::path process(int pid) {
        const auto dir = root_ / "proc" / std::to_string(pid);
        fs::create_directories(dir);
        return dir;
    }
    void write(const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

const ProcessEntry* find(const std::vector<ProcessEntry>& table, std::int32_t pid) {
    for (const auto& entry : table)
        if (entry.pid == pid) return &entry;
    return nullptr;
}

std::uint64_t pageSize() {
    return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

TEST(LinuxHostProcesses, ReadsOneProcessFromStatStatmIoAndOwner) {
    FakeProcTree tree;
    const auto dir = tree.process(321);
    tree.write(dir / "stat", FakeProcTree::statLine(321, "editor", 150, 50, 98765));
    tree.write(dir / "statm", "5000 1234 300 10 0 900 0\n");
    tree.write(dir / "io",
               "rchar: 1\nwchar: 2\nsyscr: 3\nsyscw: 4\nread_bytes: 4096\nwrite_bytes: 8192\n"
               "cancelled_write_bytes: 0\n");
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);

    LinuxHost host(tree.root());
    const auto table = host.processTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 1u);
    const auto& entry = table->front();
    EXPECT_EQ(entry.pid, 321);
    EXPECT_EQ(entry.comm, "editor");
    EXPECT_EQ(entry.uid, info.st_uid);
    EXPECT_EQ(entry.startTime, 98765u);
    ASSERT_TRUE(entry.usage);
    EXPECT_EQ(entry.usage->cpuTime, 200u);
    EXPECT_EQ(entry.usage->footprint, 1234 * pageSize());
    EXPECT_EQ(entry.usage->diskBytes, 12288u);
}

TEST(LinuxHostProcesses, EffectiveUidIsTheOwnerOfTheProcessDirectory) {
    if (::geteuid() != 0) GTEST_SKIP() << "changing a directory's owner needs root";
    FakeProcTree tree;
    const auto dir = tree.process(400);
    tree.write(dir / "stat", FakeProcTree::statLine(400, "daemon", 1, 1, 1));
    tree.write(dir / "statm", "1 1 0 0 0 0 0\n");
    ASSERT_EQ(::chown(dir.c_str(), 4321, 4321), 0);
    LinuxHost host(tree.root());
    const auto table = host.processTable();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 1u);
    EXPECT_EQ(table->front().uid, 4321u);
}

TEST(LinuxHostProcesses, OddAndBrokenProcessesOfOneTree) {
    FakeProcTree tree;
    // A name with spaces and parentheses, running up to the last ')'.
    auto dir = tree.process(10);
    tree.write(dir / "stat", FakeProcTree::statLine(10, "my (odd) app) x", 7, 3, 100));
    tree.write(dir / "statm", "10 20 0 0 0 0 0\n");
    // A kernel thread: no memory, no executable.
    dir = tree.process(11);
    tree.write(dir / "stat", FakeProcTree::statLine(11, "kworker/0:1-events", 40, 2, 5));
    tree.write(dir / "statm", "0 0 0 0 0 0 0\n");
    tree.write(dir / "io", "read_bytes: 0\nwrite_bytes: 0\n");
    // statm empty, io that cannot be read (a directory fails on read even for root).
    dir = tree.process(12);
    tree.write(dir / "stat", FakeProcTree::statLine(12, "sleeper", 1, 1, 6));
    tree.write(dir / "statm", "");
    fs::create_directories(dir / "io");
    // Vanished between listing and reading: the directory is there, its files are not.
    tree.process(13);
    // Vanished after its stat was read: statm is gone.
    dir = tree.process(18);
    tree.write(dir / "stat", FakeProcTree::statLine(18, "gone", 1, 1, 8));
    // stat without a name in parentheses.
    dir = tree.process(14);
    tree.write(dir / "stat", "14 broken S 1 1\n");
    // stat cut short after the name: listed, but without counters.
    dir = tree.process(15);
    tree.write(dir / "stat", "15 (short) S 1 1 1");
    // statm and io with junk.
    dir = tree.process(16);
    tree.write(dir / "stat", FakeProcTree::statLine(16, "junk", 1, 1, 7));
    tree.write(dir / "statm", "lots of junk\n");
    tree.write(dir / "io", "read_bytes: many\nwrite_bytes: 10\n");
    // stat with a non-numeric time field.
    dir = tree.process(17);
    tree.write(dir / "stat", "17 (nan) S 1 1 1 0 -1 0 0 0 0 0 x 1 0 0 20 0 1 0 9 0 0\n");
    // Not processes.
    fs::create_directories(tree.root() / "proc" / "self");
    fs::create_directories(tree.root() / "proc" / "12abc");
    fs::create_directories(tree.root() / "proc" / "0123");
    tree.write(tree.root() / "proc" / "uptime", "1.0 1.0\n");

    LinuxHost host(tree.root());
    const auto table = host.processTable();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->size(), 6u);

    const auto* odd = find(*table, 10);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->comm, "my (odd) app) x");
    ASSERT_TRUE(odd->usage);
    EXPECT_EQ(odd->usage->cpuTime, 10u);
    EXPECT_EQ(odd->startTime, 100u);
    EXPECT_EQ(odd->usage->footprint, 20 * pageSize());
    EXPECT_EQ(odd->usage->diskBytes, std::nullopt);  // no io file

    const auto* kernel = find(*table, 11);
    ASSERT_TRUE(kernel && kernel->usage);
    EXPECT_EQ(kernel->comm, "kworker/0:1-events");
    EXPECT_EQ(kernel->usage->cpuTime, 42u);
    EXPECT_EQ(kernel->usage->footprint, 0u);
    EXPECT_EQ(kernel->usage->diskBytes, 0u);
    EXPECT_EQ(host.executablePath(11), std::nullopt);

    const auto* sleeper = find(*table, 12);
    ASSERT_TRUE(sleeper && sleeper->usage);
    EXPECT_EQ(sleeper->usage->footprint, 0u);
    EXPECT_EQ(sleeper->usage->diskBytes, std::nullopt);

    EXPECT_EQ(find(*table, 13), nullptr);
    EXPECT_EQ(find(*table, 14), nullptr);
    EXPECT_EQ(find(*table, 18), nullptr);

    const auto* shortStat = find(*table, 15);
    ASSERT_TRUE(shortStat);
    EXPECT_EQ(shortStat->comm, "short");
    EXPECT_EQ(shortStat->usage, std::nullopt);

    const auto* junk = find(*table, 16);
    ASSERT_TRUE(junk && junk->usage);
    EXPECT_EQ(junk->usage->cpuTime, 2u);
    EXPECT_EQ(junk->usage->footprint, 0u);
    EXPECT_EQ(junk->usage->diskBytes, std::nullopt);

    const auto* nan = find(*table, 17);
    ASSERT_TRUE(nan);
    EXPECT_EQ(nan->usage, std::nullopt);
}

TEST(LinuxHostProcesses, ExecutableLink) {
    FakeProcTree tree;
    auto dir = tree.process(20);
    fs::create_symlink("/usr/bin/my tool", dir / "exe");
    dir = tree.process(21);
    fs::create_symlink("/usr/bin/updated (deleted)", dir / "exe");
    LinuxHost host(tree.root());
    EXPECT_EQ(host.executablePath(20), "/usr/bin/my tool");
    EXPECT_EQ(host.executablePath(21), "/usr/bin/updated (deleted)");  // the kernel's text
    EXPECT_EQ(host.executablePath(22), std::nullopt);
    EXPECT_EQ(host.executablePath(0), std::nullopt);
}

TEST(LinuxHostProcesses, MissingProcDirectoryIsNoTable) {
    FakeProcTree tree;
    fs::remove_all(tree.root() / "proc");
    LinuxHost host(tree.root());
    EXPECT_EQ(host.processTable(), std::nullopt);
}

TEST(LinuxHostProcesses, TableIsReadAfreshEachTime) {
    FakeProcTree tree;
    auto dir = tree.process(30);
    tree.write(dir / "stat", FakeProcTree::statLine(30, "a", 1, 1, 1));
    tree.write(dir / "statm", "1 1 0 0 0 0 0\n");
    LinuxHost host(tree.root());
    ASSERT_EQ(host.processTable()->size(), 1u);
    dir = tree.process(31);
    tree.write(dir / "stat", FakeProcTree::statLine(31, "b", 1, 1, 1));
    tree.write(dir / "statm", "1 1 0 0 0 0 0\n");
    EXPECT_EQ(host.processTable()->size(), 2u);
}

TEST(LinuxHostProcesses, TickLengthFollowsTheClockTickRate) {
    LinuxHost host;
    EXPECT_DOUBLE_EQ(host.tickToNanos(), 1e9 / static_cast<double>(::sysconf(_SC_CLK_TCK)));
    EXPECT_EQ(host.ownPid(), ::getpid());
    EXPECT_EQ(host.realUid(), ::getuid());
}

// ---- Spawning ------------------------------------------------------------------------

TEST(LinuxHostCommands, EnvironmentIsACopyWithOverrides) {
    ::setenv("ZORVIK_TEST_KEPT", "kept value", 1);
    ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
    LinuxHost host;
    const auto result = host.runCommand("/usr/bin/env", {}, {{"LC_ALL", "C"}, {"ZORVIK_NEW", "1"}});
    ::unsetenv("ZORVIK_TEST_KEPT");
    ::unsetenv("LC_ALL");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exitStatus, 0);
    const auto& out = result->standardOutput;
    EXPECT_NE(out.find("\nZORVIK_TEST_KEPT=kept value\n"), std::string::npos);
    EXPECT_NE(out.find("LC_ALL=C\n"), std::string::npos);
    EXPECT_EQ(out.find("LC_ALL=ru_RU"), std::string::npos);
    EXPECT_NE(out.find("ZORVIK_NEW=1\n"), std::string::npos);
}

TEST(LinuxHostCommands, ArgumentsAreNeverInterpretedByAShell) {
    LinuxHost host;
    const auto result = host.runCommand("/bin/echo", {"a; echo b", "$(id)", "*"}, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->standardOutput, "a; echo b $(id) *\n");
}

TEST(LinuxHostCommands, OutputLargerThanAPipeIsReadCompletely) {
    LinuxHost host;
    const auto result = host.runCommand("/usr/bin/seq", {"1", "200000"}, {});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exitStatus, 0);
    EXPECT_EQ(result->standardOutput.size(), 1288895u);  // digits of 1..200000 plus newlines
    EXPECT_TRUE(result->standardOutput.ends_with("\n199999\n200000\n"));
}

TEST(LinuxHostCommands, ErrorsGoNowhereAndTheStatusIsReported) {
    LinuxHost host;
    const auto result = host.runCommand("/bin/ls", {"/nonexistent-zorvik-path"}, {});
    ASSERT_TRUE(result);
    EXPECT_NE(result->exitStatus, 0);
    EXPECT_EQ(result->standardOutput, "");
}

TEST(LinuxHostCommands, ProgramThatCannotStartIsAbsent) {
    LinuxHost host;
    EXPECT_EQ(host.runCommand("/nonexistent/zorvik-ps", {}, {}), std::nullopt);
    // A bare name is not searched on PATH.
    EXPECT_EQ(host.runCommand("echo", {"x"}, {}), std::nullopt);
}

// ---- Kill ----------------------------------------------------------------------------

pid_t startSleeper() {
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;) ::pause();
    }
    return child;
}

TEST(LinuxHostKill, SendsSigkill) {
    LinuxHost host;
    const pid_t child = startSleeper();
    ASSERT_GT(child, 0);
    EXPECT_EQ(host.sendKill(child), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // Reaped: it no longer exists.
    EXPECT_EQ(host.sendKill(child), ESRCH);
    EXPECT_EQ(host.errorText(ESRCH), std::string(std::strerror(ESRCH)));
}

TEST(LinuxHostKill, GroupAddressesAreRefused) {
    LinuxHost host;
    // kill(0) or kill(-1) would take the test (or everything) down with it.
    EXPECT_EQ(host.sendKill(0), EINVAL);
    EXPECT_EQ(host.sendKill(-1), EINVAL);
    EXPECT_EQ(host.runAdministratorKill(0), std::nullopt);
    EXPECT_EQ(host.runAdministratorKill(-1), std::nullopt);
}

// pkexec is looked up on PATH: a stand-in records its arguments and answers "dismissed".
TEST(LinuxHostKill, AdministratorKillRunsPkexecWithAnArgumentVector) {
    char pattern[] = "/tmp/zorvik-bin-XXXXXX";
    const fs::path bin = ::mkdtemp(pattern);
    const auto record = bin / "arguments";
    {
        std::ofstream script(bin / "pkexec");
        script << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
               << record.string() << "'\nexit 126\n";
    }
    fs::permissions(bin / "pkexec", fs::perms::owner_all);
    const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + oldPath).c_str(), 1);
    LinuxHost host;
    const auto status = host.runAdministratorKill(4321);
    ::setenv("PATH", oldPath.c_str(), 1);

    EXPECT_EQ(status, 126);
    std::ifstream in(record);
    std::stringstream args;
    args << in.rdbuf();
    EXPECT_EQ(args.str(), "--disable-internal-agent\n/bin/kill\n-9\n4321\n");

    ::setenv("PATH", bin.c_str(), 1);
    fs::remove(bin / "pkexec");
    EXPECT_EQ(host.runAdministratorKill(4321), std::nullopt);  // nothing to start
    ::setenv("PATH", oldPath.c_str(), 1);
    fs::remove_all(bin);
}

}  // namespace
}  // namespace zorvik::platform
