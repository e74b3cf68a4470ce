/*
 * Checks three text helpers that turn raw process data into something displayable: one swaps
 * malformed UTF-8 for U+FFFD, one takes the last component of a path, one turns a raw executable
 * link into a path or an empty string. The tests are plain input and output tables with no shared
 * state, so their order does not matter.
 */
#include "processes/ProcessText.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

struct TextCase {
    std::string input;
    std::string expected;
};

class RepairedUTF8 : public ::testing::TestWithParam<TextCase> {};

TEST_P(RepairedUTF8, ReplacesInvalidSequences) {
    EXPECT_EQ(repairedUTF8(GetParam().input), GetParam().expected);
}

const std::string fffd = "\xEF\xBF\xBD";

// The literal after \xFF is split because b is a hex digit and would be read into the escape. A
// whole bad sequence yields one replacement: the four bytes F4 90 80 80 give a single U+FFFD, not
// four.
INSTANTIATE_TEST_SUITE_P(Cases, RepairedUTF8,
                         ::testing::Values(TextCase{"bash", "bash"}, TextCase{"Монитор", "Монитор"},
                                           TextCase{"a\xFF"
                                                    "b",
                                                    "a" + fffd + "b"},
                                           TextCase{"\xC3", fffd},      // cut short at the end
                                           TextCase{"\xC0\xAF", fffd},  // overlong '/'
                                           TextCase{"\xED\xA0\x80x", fffd + "x"},  // surrogate
                                           TextCase{"\xF4\x90\x80\x80", fffd},     // above U+10FFFF
                                           TextCase{"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
                                           TextCase{"", ""}));

TEST(LastPathComponent, Cases) {
    EXPECT_EQ(lastPathComponent("/usr/bin/bash"), "bash");
    EXPECT_EQ(lastPathComponent("/opt/My App/bin/my app"), "my app");
    EXPECT_EQ(lastPathComponent("/usr/bin/"), "bin");
    EXPECT_EQ(lastPathComponent("/"), "/");
    EXPECT_EQ(lastPathComponent("relative"), "relative");
}

TEST(PathOnDisk, AnonymousAndRemovedFilesAreNoPath) {
    struct Case {
        std::string_view raw, expected;
    };
    // Position decides: " (deleted)" counts only at the very end and "/memfd:" only at the very
    // start, so the same text elsewhere leaves the path unchanged.
    const Case cases[] = {
        {"/usr/bin/app", "/usr/bin/app"},
        {"/opt/My App/bin/app", "/opt/My App/bin/app"},
        {"/usr/bin/app (deleted)", ""},
        {"/memfd:sealed-91173221a7ea (deleted)", ""},
        {"/memfd:runner", ""},
        {"/usr/bin/app (deleted) x", "/usr/bin/app (deleted) x"},
        {"/usr/lib/memfd:thing", "/usr/lib/memfd:thing"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(pathOnDisk(c.raw), c.expected) << c.raw;
}

}  // namespace
}  // namespace zorvik
