/*
 * Tests LinuxHost against a real file system and real child processes instead of mocks. The
 * process tests build a small /proc tree in a temporary directory, hand its root to a LinuxHost
 * and compare what it reports with the files just written, including missing, truncated and
 * malformed ones. The command tests run system programs, or scripts placed under such a root, and
 * check output, exit status, environment and time limits. A recurring rule is that a figure that
 * cannot be read is absent (nullopt), which differs from a figure of zero. Files must be written
 * before the call that is to see them, and the tree must outlive the host's use of it.
 */
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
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
    // mkdtemp overwrites the six X's in place, so the pattern has to be a writable array, not a
    // pointer to a literal. Each tree gets its own directory, and tests running side by side do
    // not meet.
    FakeProcTree() {
        char pattern[] = "/tmp/zorvik-proc-XXXXXX";
        root_ = ::mkdtemp(pattern);
        fs::create_directories(root_ / "proc");
    }
    // Takes everything below the root along, including scripts and pid files that a test added
    // outside proc.
    ~FakeProcTree() { fs::remove_all(root_); }

    // A stat line with the given name, utime, stime, start time and resident pages; other
    // fields zero.
    static std::string statLine(int pid, const std::string& comm, std::uint64_t utime,
                                std::uint64_t stime, std::uint64_t start,
                                const std::string& rss = "200") {
        // The position of each number matters: utime and stime are fields 14 and 15, the start
        // time is field 22 and resident pages field 24, counted from the pid as field 1. The
        // resident count is a string so that a test can pass something invalid such as "-3".
        std::string line = std::to_string(pid) + " (" + comm + ") S 1 1 1 0 -1 4194560 0 0 0 0 " +
                           std::to_string(utime) + " " + std::to_string(stime) + " 0 0 20 0 1 0 " +
                           std::to_string(start) + " 1000 " + rss +
                           " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0\n";
        return line;
    }

    // Makes just the directory, so calling this and writing nothing imitates a process that
    // vanished after it was listed.
    fs::path process(int pid) {
        const auto dir = root_ / "proc" / std::to_string(pid);
        fs::create_directories(dir);
        return dir;
    }
    // Replaces any earlier content but does not create the parent directory. The temporary stream
    // is closed at the end of the statement, so the text is on disk before a host reads it, and a
    // script is no longer open for writing when it is run.
    void write(const fs::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

// The pointer leads into the given table and is valid as long as that table is unchanged; null
// means the pid was not listed. Searching by pid keeps the tests independent of the order in which
// proc is listed.
const ProcessEntry* find(const std::vector<ProcessEntry>& table, std::int32_t pid) {
    for (const auto& entry : table)
        if (entry.pid == pid) return &entry;
    return nullptr;
}

// The kernel files count memory in pages and the host reports bytes. With 4096-byte pages, 200
// pages are 819200 bytes.
std::uint64_t pageSize() {
    return static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// The inputs differ so that each result betrays its source: 150 + 50 ticks give 200, and 4096 +
// 8192 bytes give 12288, with rchar and wchar left out. stat says 200 pages while statm says 1234,
// so mixing up the two would show.
TEST(LinuxHostProcesses, ReadsOneProcessFromStatIoAndOwner) {
    FakeProcTree tree;
    const auto dir = tree.process(321);
    tree.write(dir / "stat", FakeProcTree::statLine(321, "editor", 150, 50, 98765));
    tree.write(dir / "statm", "5000 1234 300 10 0 900 0\n");
    tree.write(dir / "io",
               "rchar: 1\nwchar: 2\nsyscr: 3\nsyscw: 4\nread_bytes: 4096\nwrite_bytes: 8192\n"
               "cancelled_write_bytes: 0\n");
    // The directory belongs to whoever runs the test, so the expected owner is looked up, not
    // written down.
    struct stat info {};
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);

    LinuxHost host(tree.root());
    // The two clock readings enclose the table read, which proves that readAt is on the same clock
    // and was taken during the call.
    const std::uint64_t before = host.bootTimeNanos();
    const auto table = host.processTable(true);
    const std::uint64_t after = host.bootTimeNanos();
    ASSERT_TRUE(table);
    ASSERT_EQ(table->size(), 1u);
    const auto& entry = table->front();
    ASSERT_TRUE(entry.usage);
    EXPECT_GE(entry.usage->readAt, before);
    EXPECT_LE(entry.usage->readAt, after);
    EXPECT_EQ(entry.pid, 321);
    EXPECT_EQ(entry.comm, "editor");
    EXPECT_EQ(host.processOwner(321), info.st_uid);
    EXPECT_EQ(entry.startTime, 98765u);
    EXPECT_EQ(entry.parentPid, 1);
    ASSERT_TRUE(entry.usage);
    EXPECT_EQ(entry.usage->cpuTime, 200u);
    EXPECT_EQ(entry.usage->footprint, 200 * pageSize());  // stat's quick count
    EXPECT_EQ(entry.usage->diskBytes, 12288u);
    EXPECT_EQ(host.residentBytes(321), 1234 * pageSize());  // statm's exact one

    // Without the disk figures, io is not read at all.
    const auto quick = host.processTable(false);
    ASSERT_TRUE(quick && quick->size() == 1u && quick->front().usage);
    EXPECT_EQ(quick->front().usage->diskBytes, std::nullopt);
    EXPECT_EQ(quick->front().usage->cpuTime, 200u);
}

// A count of zero is a valid answer, while empty, non-numeric, negative and too large text (more
// than 64 bits hold) gives none. Pid 47 has no directory at all, and 0 and -1 name no process.
TEST(LinuxHostProcesses, ExactResidentSizeFromStatm) {
    FakeProcTree tree;
    const std::pair<int, const char*> cases[] = {
        {40, "5000 1234 300 10 0 900 0\n"},  // the second field
        {41, "0 0 0 0 0 0 0\n"},             // a kernel thread
        {42, ""},                            // emptied as it exited
        {43, "lots of junk\n"},
        {44, "12 -5 0 0 0 0 0\n"},
        {45, "1 99999999999999999999999 0\n"},
    };
    for (const auto& [pid, text] : cases) tree.write(tree.process(pid) / "statm", text);
    tree.process(46);  // vanished: no files
    LinuxHost host(tree.root());
    EXPECT_EQ(host.residentBytes(40), 1234 * pageSize());
    EXPECT_EQ(host.residentBytes(41), 0u);
    for (const int pid : {42, 43, 44, 45, 46, 47, 0, -1})
        EXPECT_EQ(host.residentBytes(pid), std::nullopt) << pid;
}

TEST(LinuxHostProcesses, EffectiveUidIsTheOwnerOfTheProcessDirectory) {
    // The skip leaves the test here, so an ordinary user's run never reaches the chown that would
    // fail.
    if (::geteuid() != 0) GTEST_SKIP() << "changing a directory's owner needs root";
    FakeProcTree tree;
    const auto dir = tree.process(400);
    tree.write(dir / "stat", FakeProcTree::statLine(400, "daemon", 1, 1, 1));
    tree.write(dir / "statm", "1 1 0 0 0 0 0\n");
    ASSERT_EQ(::chown(dir.c_str(), 4321, 4321), 0);
    LinuxHost host(tree.root());
    EXPECT_EQ(host.processOwner(400), 4321u);
    for (const int pid : {401, 0, -1}) EXPECT_EQ(host.processOwner(pid), std::nullopt) << pid;
}

// One broken process must not spoil its neighbours, so all the odd cases share one tree and are
// read in a single pass.
TEST(LinuxHostProcesses, OddAndBrokenProcessesOfOneTree) {
    FakeProcTree tree;
    // A name with spaces and parentheses, running up to the last ')'.
    auto dir = tree.process(10);
    // The name itself contains ") ", so a parser stopping at the first closing parenthesis would
    // return "my (odd" and shift the later fields.
    tree.write(dir / "stat", FakeProcTree::statLine(10, "my (odd) app) x", 7, 3, 100));
    tree.write(dir / "statm", "10 20 0 0 0 0 0\n");
    // A kernel thread: no memory, no executable.
    dir = tree.process(11);
    tree.write(dir / "stat", FakeProcTree::statLine(11, "kworker/0:1-events", 40, 2, 5, "0"));
    tree.write(dir / "statm", "0 0 0 0 0 0 0\n");
    tree.write(dir / "io", "read_bytes: 0\nwrite_bytes: 0\n");
    // statm empty, io that cannot be read (a directory fails on read even for root).
    dir = tree.process(12);
    tree.write(dir / "stat", FakeProcTree::statLine(12, "sleeper", 1, 1, 6));
    tree.write(dir / "statm", "");
    fs::create_directories(dir / "io");
    // Vanished between listing and reading: the directory is there, its files are not.
    tree.process(13);
    // Exiting after its stat was read: listed from its stat.
    dir = tree.process(18);
    tree.write(dir / "stat", FakeProcTree::statLine(18, "gone", 1, 1, 8));
    // A resident count that is no number.
    dir = tree.process(19);
    tree.write(dir / "stat", FakeProcTree::statLine(19, "odd rss", 1, 1, 9, "-3"));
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
    // The x stands where utime belongs, so the processor time cannot be formed and the whole usage
    // is absent, though the process stays listed.
    tree.write(dir / "stat", "17 (nan) S 1 1 1 0 -1 0 0 0 0 0 x 1 0 0 20 0 1 0 9 0 0\n");
    // Not processes.
    fs::create_directories(tree.root() / "proc" / "self");
    // Starts with digits but is no number; the next one is all digits with a leading zero, a form
    // in which no pid is written.
    fs::create_directories(tree.root() / "proc" / "12abc");
    fs::create_directories(tree.root() / "proc" / "0123");
    tree.write(tree.root() / "proc" / "uptime", "1.0 1.0\n");

    LinuxHost host(tree.root());
    const auto table = host.processTable(true);
    ASSERT_TRUE(table);
    // Listed are 10, 11, 12 and 15 to 19. Missing are 13, which has no stat, 14, which has no
    // parenthesised name, and the entries that are not pids.
    EXPECT_EQ(table->size(), 8u);

    const auto* odd = find(*table, 10);
    ASSERT_TRUE(odd);
    EXPECT_EQ(odd->comm, "my (odd) app) x");
    ASSERT_TRUE(odd->usage);
    EXPECT_EQ(odd->usage->cpuTime, 10u);
    EXPECT_EQ(odd->startTime, 100u);
    EXPECT_EQ(odd->usage->footprint, 200 * pageSize());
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
    // The table's footprint comes from stat, so the empty statm costs nothing here and shows up
    // just in residentBytes below.
    EXPECT_EQ(sleeper->usage->footprint, 200 * pageSize());
    EXPECT_EQ(sleeper->usage->diskBytes, std::nullopt);
    EXPECT_EQ(host.residentBytes(12), std::nullopt);

    EXPECT_EQ(find(*table, 13), nullptr);
    EXPECT_EQ(find(*table, 14), nullptr);
    const auto* exiting = find(*table, 18);
    ASSERT_TRUE(exiting && exiting->usage);
    EXPECT_EQ(exiting->usage->cpuTime, 2u);
    const auto* oddRss = find(*table, 19);
    ASSERT_TRUE(oddRss && oddRss->usage);
    // An invalid resident count becomes 0 and leaves the rest of the usage in place, unlike a bad
    // time field, which drops all of it.
    EXPECT_EQ(oddRss->usage->footprint, 0u);

    const auto* shortStat = find(*table, 15);
    ASSERT_TRUE(shortStat);
    EXPECT_EQ(shortStat->comm, "short");
    EXPECT_EQ(shortStat->usage, std::nullopt);

    const auto* junk = find(*table, 16);
    ASSERT_TRUE(junk && junk->usage);
    EXPECT_EQ(junk->usage->cpuTime, 2u);
    EXPECT_EQ(junk->usage->footprint, 200 * pageSize());
    // write_bytes was readable as 10, but with one half unknown the sum is absent instead of too
    // small.
    EXPECT_EQ(junk->usage->diskBytes, std::nullopt);
    EXPECT_EQ(host.residentBytes(16), std::nullopt);

    const auto* nan = find(*table, 17);
    ASSERT_TRUE(nan);
    EXPECT_EQ(nan->usage, std::nullopt);
}

// The link targets need not exist, because the host returns the text of the link without following
// it.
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

// No table at all is told apart from a table with no processes in it.
TEST(LinuxHostProcesses, MissingProcDirectoryIsNoTable) {
    FakeProcTree tree;
    fs::remove_all(tree.root() / "proc");
    LinuxHost host(tree.root());
    EXPECT_EQ(host.processTable(true), std::nullopt);
}

TEST(LinuxHostProcesses, TableIsReadAfreshEachTime) {
    FakeProcTree tree;
    auto dir = tree.process(30);
    tree.write(dir / "stat", FakeProcTree::statLine(30, "a", 1, 1, 1));
    tree.write(dir / "statm", "1 1 0 0 0 0 0\n");
    LinuxHost host(tree.root());
    ASSERT_EQ(host.processTable(true)->size(), 1u);
    dir = tree.process(31);
    tree.write(dir / "stat", FakeProcTree::statLine(31, "b", 1, 1, 1));
    tree.write(dir / "statm", "1 1 0 0 0 0 0\n");
    EXPECT_EQ(host.processTable(true)->size(), 2u);
}

// A host without a root looks at the running system. At 100 ticks a second, one tick is 10,000,000
// ns.
TEST(LinuxHostProcesses, TickLengthFollowsTheClockTickRate) {
    LinuxHost host;
    EXPECT_DOUBLE_EQ(host.tickToNanos(), 1e9 / static_cast<double>(::sysconf(_SC_CLK_TCK)));
    EXPECT_EQ(host.ownPid(), ::getpid());
    EXPECT_EQ(host.realUid(), ::getuid());
}

// ---- Spawning ------------------------------------------------------------------------

constexpr auto ample = std::chrono::seconds(30);

// Both variables are removed before the first assertion, so a failure cannot leave them set for
// later tests. The old LC_ALL must be gone from the output, not merely followed by the new one.
TEST(LinuxHostCommands, EnvironmentIsACopyWithOverrides) {
    ::setenv("ZORVIK_TEST_KEPT", "kept value", 1);
    ::setenv("LC_ALL", "ru_RU.UTF-8", 1);
    LinuxHost host;
    const auto result =
        host.runCommand("/usr/bin/env", {}, {{"LC_ALL", "C"}, {"ZORVIK_NEW", "1"}}, ample);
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

// A shell would run a second echo, substitute the output of id and expand the star; here each
// argument arrives as it was given.
TEST(LinuxHostCommands, ArgumentsAreNeverInterpretedByAShell) {
    LinuxHost host;
    const auto result = host.runCommand("/bin/echo", {"a; echo b", "$(id)", "*"}, {}, ample);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->standardOutput, "a; echo b $(id) *\n");
}

TEST(LinuxHostCommands, OutputLargerThanAPipeIsReadCompletely) {
    LinuxHost host;
    const auto result = host.runCommand("/usr/bin/seq", {"1", "200000"}, {}, ample);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exitStatus, 0);
    // 9·2 + 90·3 + 900·4 + 9000·5 + 90000·6 + 100001·7 = 1288895. This is far more than a pipe
    // holds, so the output has to be drained while the program still runs, or both sides would
    // wait for each other.
    EXPECT_EQ(result->standardOutput.size(), 1288895u);  // digits of 1..200000 plus newlines
    EXPECT_TRUE(result->standardOutput.ends_with("\n199999\n200000\n"));
}

// A program that ran and failed still yields a result; its message on standard error does not get
// into the output.
TEST(LinuxHostCommands, ErrorsGoNowhereAndTheStatusIsReported) {
    LinuxHost host;
    const auto result = host.runCommand("/bin/ls", {"/nonexistent-zorvik-path"}, {}, ample);
    ASSERT_TRUE(result);
    EXPECT_NE(result->exitStatus, 0);
    EXPECT_EQ(result->standardOutput, "");
}

TEST(LinuxHostCommands, ProgramThatCannotStartIsAbsent) {
    LinuxHost host;
    EXPECT_EQ(host.runCommand("/nonexistent/zorvik-ps", {}, {}, ample), std::nullopt);
    // A bare name is not searched on PATH.
    EXPECT_EQ(host.runCommand("echo", {"x"}, {}, ample), std::nullopt);
}

// A shell script written into `tree` at `relative`, executable.
void writeScript(FakeProcTree& tree, const std::string& relative, const std::string& body) {
    // The relative path must not begin with a slash, since joining an absolute path would discard
    // the tree's root.
    const auto file = tree.root() / relative;
    fs::create_directories(file.parent_path());
    tree.write(file, "#!/bin/sh\n" + body);
    fs::permissions(file, fs::perms::owner_all);
}

// Whether `pid`, a child of this test, is gone for good: ended and reaped.
bool reaped(pid_t pid) {
    // waitpid returns 0 for a child still running and its pid for one ended but not yet collected,
    // so both count as not reaped. Signal 0 sends nothing and just asks whether the pid exists.
    return ::waitpid(pid, nullptr, WNOHANG) < 0 && errno == ECHILD && ::kill(pid, 0) != 0;
}

TEST(LinuxHostCommands, ProgramsAreLookedUpUnderTheRoot) {
    FakeProcTree tree;
    writeScript(tree, "bin/ps", "echo \"fake ps $*\"\n");
    LinuxHost host(tree.root());
    const auto result = host.runCommand("/bin/ps", {"-axwwo", "pid="}, {}, ample);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->exitStatus, 0);
    EXPECT_EQ(result->standardOutput, "fake ps -axwwo pid=\n");
}

// A program that hangs, with its output open or closed, is killed and reaped at its time
// limit, and what it printed before is not used.
TEST(LinuxHostCommands, AProgramPastItsTimeLimitIsKilledAndReaped) {
    // The second script closes its output, so the reader sees the end at once while the program
    // lives on; the limit must cover that wait too. exec keeps the shell's pid, so the number
    // written by $$ is that of the sleeping process.
    const std::string hangs[] = {"exec sleep 600\n", "exec >&-\nexec sleep 600\n"};
    for (const auto& hang : hangs) {
        FakeProcTree tree;
        const auto pidFile = tree.root() / "pid";
        writeScript(tree, "bin/ps", "echo $$ > '" + pidFile.string() + "'\necho partial\n" + hang);
        LinuxHost host(tree.root());
        pid_t child = 0;
        // On a busy machine the shell may not have run its first line by the limit: then it
        // runs again with a longer one.
        for (auto limit = std::chrono::milliseconds(300);
             child == 0 && limit <= std::chrono::milliseconds(4800); limit *= 2) {
            // Clears what an earlier attempt may have left, so a pid read below belongs to this
            // run. The limits go 300, 600, 1200, 2400 and 4800 ms.
            std::filesystem::remove(pidFile);
            const auto start = std::chrono::steady_clock::now();
            const auto result = host.runCommand("/bin/ps", {}, {}, limit);
            const auto took = std::chrono::steady_clock::now() - start;
            EXPECT_EQ(result, std::nullopt) << hang;
            EXPECT_GE(took, limit) << hang;
            EXPECT_LT(took, limit + std::chrono::seconds(5)) << hang;
            std::ifstream in(pidFile);
            if (!(in >> child)) child = 0;
        }
        // Must hold before the next check, as waitpid and kill treat pid 0 as the whole process
        // group.
        ASSERT_NE(child, 0) << hang;
        EXPECT_TRUE(reaped(child)) << hang;
    }
}

// The pause before the output shows that the host waits for a silent program, and that a generous
// limit does not count as a timeout.
TEST(LinuxHostCommands, AProgramThatEndsInTimeGivesItsOutput) {
    LinuxHost host;
    const auto result = host.runCommand("/bin/sh", {"-c", "sleep 0.2; echo done"}, {}, ample);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->standardOutput, "done\n");
    EXPECT_EQ(result->exitStatus, 0);
}

}  // namespace
}  // namespace zorvik::platform
