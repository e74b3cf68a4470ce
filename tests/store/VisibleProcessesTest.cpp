#include "store/VisibleProcesses.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorvik {
namespace {

ProcInfo proc(std::int32_t pid, double cpu, std::optional<std::uint64_t> memory = std::nullopt,
              std::optional<double> disk = std::nullopt) {
    return ProcInfo{pid, "p" + std::to_string(pid), std::nullopt, false, cpu, memory, disk};
}

std::vector<std::int32_t> pids(const std::vector<ProcInfo>& list) {
    std::vector<std::int32_t> out;
    for (const auto& p : list) out.push_back(p.pid);
    return out;
}

TEST(VisibleProcesses, KeepsOnlyActiveProcesses) {
    struct Case {
        ProcInfo process;
        bool visible;
    };
    const Case cases[] = {
        {proc(1, 0.1), true},
        {proc(2, 0.09), false},
        {proc(3, 0.05, 8'388'608), true},
        {proc(4, 0.05, 8'388'607), false},
        {proc(5, 0, std::nullopt, 4096), true},
        {proc(6, 0, std::nullopt, 4095.9), false},
        {proc(7, NAN, std::nullopt, NAN), false},
        {proc(8, 0), false},
    };
    for (const auto& c : cases) {
        const auto got = selectVisibleProcesses({c.process}, SortMode::cpu, 60);
        EXPECT_EQ(got.size(), c.visible ? 1u : 0u) << "pid " << c.process.pid;
    }
}

TEST(VisibleProcesses, SortsDescendingAndStablyByTheChosenKey) {
    const std::vector<ProcInfo> list = {
        proc(10, 5, std::nullopt, 9000), proc(11, 50, 100, std::nullopt),
        proc(12, 5, 9'000'000, 5000),    proc(13, 0.5, std::nullopt, std::nullopt),
        proc(14, 0.2, 20'000'000, 4096),
    };
    EXPECT_EQ(pids(selectVisibleProcesses(list, SortMode::cpu, 60)),
              (std::vector<std::int32_t>{11, 10, 12, 13, 14}));
    // Absent memory counts as 0 and keeps scanner order among equals.
    EXPECT_EQ(pids(selectVisibleProcesses(list, SortMode::memory, 60)),
              (std::vector<std::int32_t>{14, 12, 11, 10, 13}));
    EXPECT_EQ(pids(selectVisibleProcesses(list, SortMode::disk, 60)),
              (std::vector<std::int32_t>{10, 12, 14, 11, 13}));
}

TEST(VisibleProcesses, KeepsAtMostTheFirstSixtyInSortOrder) {
    std::vector<ProcInfo> list;
    for (int i = 0; i < 61; ++i) list.push_back(proc(100 + i, 1.0 + i));
    const auto got = selectVisibleProcesses(list, SortMode::cpu, 60);
    ASSERT_EQ(got.size(), 60u);
    EXPECT_EQ(got.front().pid, 160);
    EXPECT_EQ(got.back().pid, 101);  // the least busy one is dropped
    list.pop_back();
    EXPECT_EQ(selectVisibleProcesses(list, SortMode::cpu, 60).size(), 60u);
}

}  // namespace
}  // namespace zorvik
