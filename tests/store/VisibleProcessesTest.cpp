#include "store/VisibleProcesses.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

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

// The quick resident counts only choose whose exact size to read: every row that could be
// listed once the sizes are exact is read, and rows that cannot be are not (here the exact
// sizes are the quick ones).
TEST(VisibleProcesses, RowsThatExactSizesMayListAreRead) {
    constexpr std::uint64_t mib = 1 << 20;
    const std::vector<ProcInfo> all = {
        proc(11, 0.5, mib),               // busy
        proc(20, 0, 6 * mib),             // may reach 8 MiB when counted exactly
        proc(21, 0, 3 * mib),             // cannot
        proc(12, 0, 100 * mib),           // surely large
        proc(13, 0, std::nullopt, 8192),  // writing
        proc(14, 0, 50 * mib),            // surely large
        proc(15, 0, 30 * mib),            // may be larger than 14 when counted exactly
        proc(10, 0, 7 * mib),             // may reach 8 MiB
    };
    using Pids = std::vector<std::int32_t>;
    const auto readFor = [](std::vector<ProcInfo> processes, SortMode mode, std::size_t limit) {
        Pids read;
        readListingMemory(processes, mode, limit,
                          [&read](ProcInfo& row) { read.push_back(row.pid); });
        return read;
    };
    // By CPU: rows are read until three listed rows are known.
    EXPECT_EQ(readFor(all, SortMode::cpu, 3), (Pids{11, 20, 12, 13}));
    EXPECT_EQ(readFor(all, SortMode::cpu, 10), (Pids{11, 20, 12, 13, 14, 15, 10}));
    EXPECT_EQ(readFor(all, SortMode::disk, 1), (Pids{13}));
    // By memory: the second largest surely holds 35.5 MiB; 15's 30 may hold more.
    EXPECT_EQ(readFor(all, SortMode::memory, 2), (Pids{12, 14, 15}));
    EXPECT_EQ(readFor(all, SortMode::memory, 1), (Pids{12}));
    EXPECT_TRUE(readFor({proc(9, 0, 4 * mib)}, SortMode::cpu, 3).empty());
}

// By CPU or disk the exact sizes are read in listing order, and only until `limit` rows are
// surely listed, a row large by its exact size counting as one; by memory every candidate is
// read. The rows listed afterwards are those that reading every row's exact size gives.
TEST(VisibleProcesses, ListingMemoryIsReadOnlyUntilTheListIsFull) {
    constexpr std::uint64_t mib = 1 << 20;
    // Quick counts near 8 MiB (none surely large), exact ones on either side of it.
    const std::map<std::int32_t, std::uint64_t> exact = {
        {11, mib}, {30, 9 * mib}, {31, 7 * mib}, {32, 9 * mib}, {33, 9 * mib}, {34, 20 * mib}};
    const std::vector<ProcInfo> all = {proc(30, 0, 8 * mib), proc(31, 0, 7 * mib),
                                       proc(11, 0.5, mib),   proc(32, 0, 8 * mib),
                                       proc(33, 0, 7 * mib), proc(34, 0, 8 * mib, 5000)};
    const auto readExact = [&](std::vector<std::int32_t>& read) {
        return [&](ProcInfo& row) {
            read.push_back(row.pid);
            row.memory = exact.at(row.pid);
        };
    };
    struct Case {
        SortMode mode;
        std::size_t limit;
        std::vector<std::int32_t> read;
    };
    const Case cases[] = {
        {SortMode::cpu, 2, {11, 30}},          // 30 is large once read: the list is full
        {SortMode::cpu, 3, {11, 30, 31, 32}},  // 31 is not: one more is read
        {SortMode::cpu, 9, {11, 30, 31, 32, 33, 34}},
        {SortMode::disk, 1, {34}},                    // the writer alone
        {SortMode::disk, 2, {34, 30}},                // then the others in table order
        {SortMode::memory, 1, {30, 32, 34, 31, 33}},  // by memory every candidate
    };
    for (const Case& c : cases) {
        auto lazily = all;
        std::vector<std::int32_t> read;
        const auto rows = readListingMemory(lazily, c.mode, c.limit, readExact(read));
        EXPECT_EQ(read, c.read) << rawValue(c.mode) << " " << c.limit;
        ASSERT_EQ(rows.size(), read.size());
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(all.at(rows[i]).pid, read[i]);

        auto fully = all;
        std::vector<std::int32_t> everyRow;
        for (ProcInfo& row : fully) readExact(everyRow)(row);
        const auto listed = selectVisibleProcesses(lazily, c.mode, c.limit);
        EXPECT_EQ(listed, selectVisibleProcesses(fully, c.mode, c.limit))
            << rawValue(c.mode) << " " << c.limit;
    }
}

}  // namespace
}  // namespace zorvik
