// The order of another machine's process groups and the count's words.
#include "sampling/ProcessGroups.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

// A std::nullopt marks a figure the group lacks, which is not the same as zero when sorting.
ProcessGroup group(std::string name, std::optional<double> cpu, std::optional<std::uint64_t> memory,
                   std::optional<double> disk) {
    ProcessGroup g;
    g.name = std::move(name);
    g.cpu = cpu;
    g.memory = memory;
    g.diskPerSec = disk;
    return g;
}

std::vector<std::string> names(const std::vector<ProcessGroup>& groups) {
    std::vector<std::string> out;
    for (const auto& g : groups) out.push_back(g.name);
    return out;
}

struct OrderCase {
    SortMode mode;
    std::vector<std::string> expected;
};

class GroupOrder : public ::testing::TestWithParam<OrderCase> {};

// Descending by the chosen figure, those without it last, ties by name.
TEST_P(GroupOrder, FollowsTheChosenFigure) {
    // Each mode has a gap, and two have a tie: c and d share cpu 5, a and b share disk 10. By
    // memory the order is a 300, d 200, c 100, then b, which has none.
    const std::vector<ProcessGroup> groups = {
        group("c", 5, 100, std::nullopt), group("a", std::nullopt, 300, 10),
        group("b", 50, std::nullopt, 10), group("d", 5, 200, 99)};
    EXPECT_EQ(names(sortedGroups(groups, GetParam().mode, 60)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, GroupOrder,
                         ::testing::Values(OrderCase{SortMode::cpu, {"b", "c", "d", "a"}},
                                           OrderCase{SortMode::memory, {"a", "d", "c", "b"}},
                                           OrderCase{SortMode::disk, {"d", "a", "b", "c"}}));

TEST(GroupOrder, KeepsAtMostTheLimit) {
    std::vector<ProcessGroup> groups;
    // The input ascends by cpu, so the limit has to be applied after sorting: cutting first would
    // leave g59 to g0 instead of g99 to g40.
    for (int i = 0; i < 100; ++i) groups.push_back(group("g" + std::to_string(i), i, 1, 1));
    const auto sorted = sortedGroups(groups, SortMode::cpu, 60);
    ASSERT_EQ(sorted.size(), 60u);
    EXPECT_EQ(sorted.front().name, "g99");
    EXPECT_EQ(sorted.back().name, "g40");
}

TEST(ProcessCount, TakesTheNounsRussianForm) {
    // The last digit picks the form (1, then 2 to 4, then the rest), except that endings 11 to 14
    // take the form of 5. So 21 follows 1 but 111 follows 11, which shows that the last two digits
    // decide, not the whole number.
    const std::vector<std::pair<std::uint64_t, std::string>> cases = {
        {0, "0 процессов"},     {1, "1 процесс"},       {2, "2 процесса"},
        {4, "4 процесса"},      {5, "5 процессов"},     {11, "11 процессов"},
        {12, "12 процессов"},   {14, "14 процессов"},   {21, "21 процесс"},
        {22, "22 процесса"},    {25, "25 процессов"},   {101, "101 процесс"},
        {111, "111 процессов"}, {112, "112 процессов"}, {1002, "1002 процесса"}};
    for (const auto& [count, text] : cases) EXPECT_EQ(processCountText(count), text) << count;
}

}  // namespace
}  // namespace zorvik
