/*
 * Checks how the text printed by ps becomes a map from pid to CPU share, resident bytes and
 * executable path. parsePSOutput gets single crafted lines, a repeated pid and a captured listing.
 * ProcessScanner::loadPSSnapshot then runs against a fake host that records the command and
 * returns prepared output, so no real ps is started.
 */
#include "processes/PSSnapshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "processes/ProcessScanner.h"
#include "support/FakeHost.h"

namespace zorvik {
namespace {

// A file that cannot be opened gives an empty string rather than an error, so the caller has to
// check for that.
std::string readFixture(const std::string& name) {
    std::ifstream file(std::string(ZORVIK_FIXTURES_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// `name` becomes part of the test's name, so it must be unique and made of letters and digits.
struct LineCase {
    std::string name;
    std::string line;
    std::optional<PSEntry> expected;  // absent: the line is skipped
};

class PSLine : public ::testing::TestWithParam<LineCase> {};

TEST_P(PSLine, Parses) {
    const auto& c = GetParam();
    // Framed by two good lines, which must survive whatever the middle line is.
    const auto entries = parsePSOutput("    5  0.0   8 /a\n" + c.line + "\n    6  1.0  16 /b\n");
    ASSERT_TRUE(entries.contains(5));
    ASSERT_TRUE(entries.contains(6));
    EXPECT_EQ(entries.at(6).path, "/b");
    if (!c.expected) {
        EXPECT_EQ(entries.size(), 2u);
        return;
    }
    ASSERT_EQ(entries.size(), 3u);
    // The case does not state its pid separately, so the middle entry is found as the one that is
    // neither 5 nor 6. New cases must therefore avoid those two pids.
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [](const auto& e) { return e.first != 5 && e.first != 6; });
    EXPECT_EQ(it->second.cpu, c.expected->cpu);
    EXPECT_EQ(it->second.rss, c.expected->rss);
    EXPECT_EQ(it->second.path, c.expected->path);
}

// Resident sizes arrive in KiB and are stored in bytes: 20480 becomes 20971520. The largest
// rejected size, 18014398509481984, is 2^54, and times 1024 it would be 2^64, one more than 64
// bits hold. Pid 2147483648 is one above the signed 32-bit maximum. Exactly one space ends the
// third column, so a second one belongs to the path. A dash or a deleted executable keeps the
// entry but leaves its path empty, and an invalid byte is replaced by U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Lines, PSLine,
    ::testing::Values(
        LineCase{"PathWithSpace", "  312   1.5  20480 /opt/My App/bin/app",
                 PSEntry{1.5, 20480 * 1024, "/opt/My App/bin/app"}},
        LineCase{"ThreeColumns", "77 0.0 1024", PSEntry{0.0, 1024 * 1024, ""}},
        LineCase{"DashIsNoPath", "   77  0.0     0 -", PSEntry{0.0, 0, ""}},
        LineCase{"DeletedExecutable", "77 0.0 4 /usr/bin/app (deleted)", PSEntry{0.0, 4096, ""}},
        LineCase{"InnerSpacesKeptAfterThirdColumn", "77 2.0 1  /lead and  double",
                 PSEntry{2.0, 1024, " /lead and  double"}},
        LineCase{"TrailingSpaceOnly", "77 0.0 1024 ", PSEntry{0.0, 1024 * 1024, ""}},
        LineCase{"PlusSign", "+77 250.5 3 /x", PSEntry{250.5, 3072, "/x"}},
        LineCase{"InvalidUTF8Path", "77 0.0 1 /bin/\xFF", PSEntry{0.0, 1024, "/bin/\xEF\xBF\xBD"}},
        LineCase{"LettersPid", "abc 0.0 1024 /x", std::nullopt},
        LineCase{"DecimalComma", "77 1,5 1024 /x", std::nullopt},
        LineCase{"TwoColumns", "77 0.0", std::nullopt},
        LineCase{"NegativeRss", "77 0.0 -1 /x", std::nullopt},
        LineCase{"NegativePid", "-9 0.0 1 /x", std::nullopt},
        LineCase{"PidZero", "0 0.0 1 /x", std::nullopt},
        LineCase{"PidOutOfRange", "2147483648 0.0 1 /x", std::nullopt},
        LineCase{"RssTooLargeForBytes", "77 0.0 18014398509481984 /x", std::nullopt},
        LineCase{"TabsAreNotSeparators", "77\t0.0\t1 /x", std::nullopt},
        LineCase{"Empty", "", std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(PSOutput, LaterLineForSamePidWins) {
    const auto entries = parsePSOutput("9 1.0 1 /old\n9 2.0 2 /new\n");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at(9).cpu, 2.0);
    EXPECT_EQ(entries.at(9).path, "/new");
}

TEST(PSOutput, CapturedOutputOfThisDistribution) {
    const auto text = readFixture("ps/debian12-root.txt");
    // Stops here if the fixture was not found, instead of failing later with a misleading count.
    ASSERT_FALSE(text.empty());
    const auto entries = parsePSOutput(text);
    EXPECT_EQ(entries.size(), 26u);
    ASSERT_TRUE(entries.contains(1));
    EXPECT_DOUBLE_EQ(entries.at(1).cpu, 0.4);
    EXPECT_EQ(entries.at(1).rss, 14932u * 1024);
    EXPECT_EQ(entries.at(1).path, "");
    ASSERT_TRUE(entries.contains(2));
    // A process without resident memory stays in the map with zero.
    EXPECT_EQ(entries.at(2).rss, 0u);
    ASSERT_TRUE(entries.contains(1462));
    EXPECT_EQ(entries.at(1462).path, "");  // an anonymous memory file is no path
    ASSERT_TRUE(entries.contains(8516));
    EXPECT_EQ(entries.at(8516).path, "/usr/bin/cmake");
    EXPECT_EQ(entries.at(8516).rss, 15960u * 1024);
}

TEST(LoadPSSnapshot, RunsPsWithCLocaleAndParsesItsOutput) {
    testing::FakeHost host;
    host.commandOutput = platform::CommandOutput{0, "  42  3.5  100 /usr/bin/app\n"};
    const auto entries = ProcessScanner::loadPSSnapshot(host);
    ASSERT_EQ(host.commands.size(), 1u);
    EXPECT_EQ(host.commands[0].program, "/bin/ps");
    // The equals sign after each column name gives it an empty header, so the output starts
    // directly with data.
    EXPECT_EQ(host.commands[0].arguments,
              (std::vector<std::string>{"-axwwo", "pid=,%cpu=,rss=,exe="}));
    // Under a locale with a decimal comma ps could print 1,5, a line the parser skips.
    EXPECT_EQ(host.commands[0].environment, (testing::FakeHost::Env{{"LC_ALL", "C"}}));
    EXPECT_EQ(host.commands[0].timeLimit, ProcessScanner::psTimeLimit);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.at(42).cpu, 3.5);
    EXPECT_EQ(entries.at(42).rss, 102400u);
}

TEST(LoadPSSnapshot, FailureGivesEmptySnapshot) {
    testing::FakeHost host;
    // The text is a valid line, so only the exit status of 1 can be the reason for the empty
    // result.
    host.commandOutput = platform::CommandOutput{1, "  42  3.5  100 /usr/bin/app\n"};
    EXPECT_TRUE(ProcessScanner::loadPSSnapshot(host).empty());
    host.commandOutput = std::nullopt;  // could not start
    EXPECT_TRUE(ProcessScanner::loadPSSnapshot(host).empty());
    // Both loads must have reached the host, so neither empty result comes from skipping the
    // command.
    EXPECT_EQ(host.callCount("runCommand"), 2);
}

}  // namespace
}  // namespace zorvik
