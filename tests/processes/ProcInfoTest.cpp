/*
 * Checks the value semantics of ProcInfo, meaning equality and the hash that must agree with it,
 * and the mapping between SortMode and its titles in both directions. The ProcInfo tests start
 * from identical sample() rows and then alter fields, so a changed result comes from the altered
 * field alone.
 */
#include "processes/ProcInfo.h"

#include <gtest/gtest.h>

#include <unordered_set>

#include "processes/SortMode.h"

namespace zorvik {
namespace {

ProcInfo sample() {
    // Values are positional and end at diskPerSec; startTime is not given here, and its value must
    // differ from the 1 set in the equality test.
    return ProcInfo{312, "bash", "/usr/bin/bash", false, 12.5, 4096, 100.0};
}

TEST(ProcInfo, AbsentAndZeroDiskRateAreUnequal) {
    auto a = sample();
    auto b = sample();
    a.diskPerSec = std::nullopt;
    b.diskPerSec = 0.0;
    EXPECT_NE(a, b);
    a.diskPerSec = 0.0;
    EXPECT_EQ(a, b);
}

TEST(ProcInfo, ZeroAndNegativeZeroCpuAreEqualAndHashAlike) {
    auto a = sample();
    auto b = sample();
    a.cpu = 0.0;
    b.cpu = -0.0;
    EXPECT_EQ(a, b);
    // Equal keys must hash alike for unordered containers; the two zeros differ in their sign bit,
    // so hashing raw bits would break this.
    EXPECT_EQ(std::hash<ProcInfo>{}(a), std::hash<ProcInfo>{}(b));
    a.diskPerSec = 0.0;
    b.diskPerSec = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<ProcInfo>{}(a), std::hash<ProcInfo>{}(b));
}

TEST(ProcInfo, EveryFieldTakesPartInEquality) {
    const auto base = sample();
    std::vector<ProcInfo> changed(9, base);
    changed[0].pid = 313;
    changed[1].name = "zsh";
    // Path is varied twice, so an absent path and an empty one must also differ from each other in
    // the set.
    changed[2].path = std::nullopt;
    changed[3].path = "";
    changed[4].isSystem = true;
    changed[5].cpu = 12.6;
    changed[6].memory = std::nullopt;
    changed[7].diskPerSec = 101.0;
    changed[8].startTime = 1;
    std::unordered_set<ProcInfo> distinct{base};
    for (const auto& other : changed) {
        EXPECT_NE(base, other);
        distinct.insert(other);
    }
    EXPECT_EQ(distinct.size(), 10u);  // all differ, also as hash-set members
    EXPECT_EQ(base.id(), 312);
}

TEST(ProcInfo, NaNNeverEqualsItself) {
    auto a = sample();
    a.cpu = std::numeric_limits<double>::quiet_NaN();
    EXPECT_NE(a, a);
}

TEST(SortMode, FromRawValue) {
    EXPECT_EQ(sortModeFromRawValue("Память"), SortMode::memory);
    EXPECT_EQ(sortModeFromRawValue("CPU"), SortMode::cpu);
    EXPECT_EQ(sortModeFromRawValue("Диск"), SortMode::disk);
    // Matching is exact: letter case and a trailing space both matter.
    EXPECT_EQ(sortModeFromRawValue("память"), std::nullopt);
    EXPECT_EQ(sortModeFromRawValue("cpu"), std::nullopt);
    EXPECT_EQ(sortModeFromRawValue(""), std::nullopt);
    EXPECT_EQ(sortModeFromRawValue("Память "), std::nullopt);
}

TEST(SortMode, AllCasesInOrderWithTheirTitles) {
    ASSERT_EQ(allSortModes.size(), 3u);
    EXPECT_EQ(allSortModes[0], SortMode::cpu);
    EXPECT_EQ(allSortModes[1], SortMode::memory);
    EXPECT_EQ(allSortModes[2], SortMode::disk);
    EXPECT_EQ(rawValue(SortMode::cpu), "CPU");
    EXPECT_EQ(rawValue(SortMode::memory), "Память");
    EXPECT_EQ(rawValue(SortMode::disk), "Диск");
    for (auto mode : allSortModes) EXPECT_EQ(sortModeFromRawValue(rawValue(mode)), mode);
}

}  // namespace
}  // namespace zorvik
