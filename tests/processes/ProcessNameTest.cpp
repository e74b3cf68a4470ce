// The names processes are shown by, read from a /proc tree built by the test, beside a ps
// whose output escapes every byte it cannot print (as ps does under LC_ALL=C).
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/TempTree.h"
#include "platform/linux/LinuxHost.h"
#include "processes/ProcessName.h"
#include "processes/ProcessScanner.h"

namespace zorvik {
namespace {

using namespace std::string_literals;

constexpr std::uint64_t kernelThreadFlag = 0x00200000;

// One process of the tree: its short name, its executable link (none: unreadable), its
// command line (none: unreadable), its flags, and the name and path it is shown by.
struct Case {
    std::int32_t pid;
    std::string comm;
    std::optional<std::string> exe;
    std::optional<std::string> commandLine;
    std::uint64_t flags;
    std::string name;
    std::optional<std::string> path;
};

const std::vector<Case> cases = {
    // The kernel's path wins over ps's escaped text and over the short name.
    {101, "очень-дл", "/opt/очень-длинное-имя/bin/очень-длинное-имя", std::nullopt, 0,
     "очень-длинное-имя", "/opt/очень-длинное-имя/bin/очень-длинное-имя"},
    // A newline in the file name: one row, the newline shown as U+FFFD, the path as it is.
    {102, "two", "/tmp/two\nlines", std::nullopt, 0, "two\xEF\xBF\xBDlines", "/tmp/two\nlines"},
    // Bytes that are not UTF-8 show as U+FFFD; the row stays.
    {103, "odd", "/usr/bin/\xFFodd", std::nullopt, 0, "\xEF\xBF\xBDodd",
     "/usr/bin/\xEF\xBF\xBDodd"},
    // Another user's process: the link cannot be read (nor can ps read it), the command
    // line can.
    {104, "at-spi2-registr", std::nullopt, "/usr/libexec/at-spi2-registryd\0--use-gnome-session\0"s,
     0, "at-spi2-registryd", std::nullopt},
    // Another user's process whose name is longer than the short name, in Cyrillic letters;
    // one whose first word (cut by the kernel's line) is not UTF-8 at its end.
    {113, "очень-дл", std::nullopt, "/home/u/очень-длинное-имя\0-v\0"s, 0, "очень-длинное-имя",
     std::nullopt},
    {114, "cut", std::nullopt, "/opt/cut\xD0"s, 0, "cut\xEF\xBF\xBD", std::nullopt},
    // A script: the interpreter, as the kernel wrote it from the script's first line.
    {105, "notification-ar", std::nullopt,
     "/usr/bin/python3\0/usr/share/applets/notification-area-applet\0"s, 0, "python3",
     std::nullopt},
    // A title written over the command line: its first word, as the short name begins.
    {106, "sshd", std::nullopt, "sshd: root@pts/0\0\0\0"s, 0, "sshd", std::nullopt},
    // A kernel thread: no link, an empty command line, a short name that fills all 15 bytes.
    {107, "kworker/0:1-eve", std::nullopt, ""s, kernelThreadFlag, "kworker/0:1-eve…", std::nullopt},
    // An ended process (a zombie): exactly 15 bytes, so cut; 14 bytes are whole.
    {108, "xdg-desktop-por", std::nullopt, ""s, 0, "xdg-desktop-por…", std::nullopt},
    {109, "fourteen-chars", std::nullopt, std::nullopt, 0, "fourteen-chars", std::nullopt},
    // A file removed since it started keeps its name; an anonymous memory file gives none.
    {110, "gone", "/usr/bin/gone-now (deleted)", std::nullopt, 0, "gone-now", std::nullopt},
    {111, "runner", "/memfd:runner (deleted)", "/usr/lib/jobs/run-job\0"s, 0, "run-job",
     std::nullopt},
    // Nothing at all to go by.
    {112, "", std::nullopt, ""s, 0, "PID 112", std::nullopt},
};

// The path as ps prints it: "?" for every byte it cannot print, "-" when it has none.
std::string psText(const std::optional<std::string>& exe) {
    if (!exe) return "-";
    std::string text = *exe;
    for (char& c : text)
        if (static_cast<unsigned char>(c) >= 0x80 || static_cast<unsigned char>(c) < 0x20) c = '?';
    return text;
}

std::string statLine(const Case& c) {
    return std::to_string(c.pid) + " (" + c.comm + ") S 1 1 1 0 -1 " + std::to_string(c.flags) +
           " 0 0 0 0 10 5 0 0 20 0 1 0 100 1000 " + (c.flags & kernelThreadFlag ? "0" : "300") +
           " 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 0 0 0\n";
}

TEST(ProcessName, TheKernelsNamesWinAndEveryProcessKeepsItsRow) {
    testing::TempTree tree;
    std::string psOutput;
    for (const Case& c : cases) {
        const std::string dir = "proc/" + std::to_string(c.pid);
        tree.write(dir + "/stat", statLine(c));
        if (c.exe) tree.link(*c.exe, dir + "/exe");
        if (c.commandLine) tree.write(dir + "/cmdline", *c.commandLine);
        psOutput += std::to_string(c.pid) + " 0.0 1200 " + psText(c.exe) + "\n";
    }
    tree.write("ps.txt", psOutput);
    tree.write("bin/ps", "#!/bin/sh\nexec cat '" + tree.path("ps.txt") + "'\n");
    ASSERT_EQ(::chmod(tree.path("bin/ps").c_str(), 0755), 0);

    platform::LinuxHost host(tree.root());
    ProcessScanner scanner(host, "/bin/ps");
    const auto list = scanner.sample(SortMode::cpu);
    ASSERT_EQ(list.size(), cases.size());
    for (const Case& c : cases) {
        const ProcInfo* row = nullptr;
        for (const auto& p : list)
            if (p.pid == c.pid) row = &p;
        ASSERT_NE(row, nullptr) << c.pid;
        EXPECT_EQ(row->name, c.name) << c.pid;
        if (c.path) {
            EXPECT_EQ(row->path, c.path) << c.pid;
        }
        // A kernel thread has no memory to show ("—"), whatever ps says (0 or, here, more).
        if (c.flags & kernelThreadFlag) {
            EXPECT_EQ(row->memory, std::nullopt) << c.pid;
        } else {
            EXPECT_TRUE(row->memory.has_value()) << c.pid;
        }
    }
}

}  // namespace
}  // namespace zorvik
