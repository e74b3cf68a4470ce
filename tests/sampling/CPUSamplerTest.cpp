#include "sampling/CPUSampler.h"

#include <gtest/gtest.h>

#include <limits>

#include "platform/TempTree.h"
#include "platform/linux/LinuxHost.h"
#include "sampling/Percent.h"

#include "support/FakeHost.h"

namespace zorvik {
namespace {

using platform::ProcessorTicks;
using testing::TempTree;

// user, system, idle, nice
ProcessorTicks ticks(std::uint32_t user, std::uint32_t system, std::uint32_t idle,
                     std::uint32_t nice) {
    return {user, system, idle, nice};
}

TEST(CPUSampler, FirstCallSeedsWithOneZeroPerProcessor) {
    testing::FakeHost host;
    host.ticks = std::vector{ticks(50, 10, 40, 0), ticks(1, 1, 1, 1), ticks(9, 9, 9, 9)};
    CPUSampler sampler(host);
    const auto first = sampler.sample();
    EXPECT_EQ(first.total, 0.0);
    EXPECT_EQ(first.cores, (std::vector<double>{0, 0, 0}));
}

TEST(CPUSampler, BusyShareOfEveryProcessorWithNiceCountedAsBusy) {
    testing::FakeHost host;
    host.ticks = std::vector{ticks(100, 100, 100, 100), ticks(0, 0, 0, 0)};
    CPUSampler sampler(host);
    sampler.sample();
    // +10 user, +5 system, +20 idle, +5 nice: 20 busy of 40. Second: +30 idle only.
    host.ticks = std::vector{ticks(110, 105, 120, 105), ticks(0, 0, 30, 0)};
    const auto sample = sampler.sample();
    ASSERT_EQ(sample.cores.size(), 2u);
    EXPECT_DOUBLE_EQ(sample.cores[0], 50.0);
    EXPECT_DOUBLE_EQ(sample.cores[1], 0.0);
    EXPECT_DOUBLE_EQ(sample.total, 20.0 / 70.0 * 100.0);
}

TEST(CPUSampler, TotalIsTickWeightedNotTheMeanOfTheCores) {
    testing::FakeHost host;
    host.ticks = std::vector{ticks(0, 0, 0, 0), ticks(0, 0, 0, 0)};
    CPUSampler sampler(host);
    sampler.sample();
    host.ticks = std::vector{ticks(100, 0, 0, 0), ticks(0, 0, 300, 0)};
    const auto sample = sampler.sample();
    EXPECT_EQ(sample.cores, (std::vector<double>{100, 0}));
    EXPECT_DOUBLE_EQ(sample.total, 25.0);
}

TEST(CPUSampler, UnmovedCountersGiveZeroNotNaN) {
    testing::FakeHost host;
    host.ticks = std::vector{ticks(5, 5, 5, 5), ticks(1, 0, 1, 0)};
    CPUSampler sampler(host);
    sampler.sample();
    host.ticks = std::vector{ticks(5, 5, 5, 5), ticks(2, 0, 2, 0)};
    const auto sample = sampler.sample();
    EXPECT_EQ(sample.cores[0], 0.0);
    EXPECT_DOUBLE_EQ(sample.cores[1], 50.0);
    EXPECT_DOUBLE_EQ(sample.total, 50.0);  // the unmoved processor adds nothing

    // Nothing moved anywhere: zeros throughout.
    const auto still = sampler.sample();
    EXPECT_EQ(still.cores, (std::vector<double>{0, 0}));
    EXPECT_EQ(still.total, 0.0);
}

TEST(CPUSampler, WrappedCountersGiveTheTrueSmallDifference) {
    testing::FakeHost host;
    const std::uint32_t nearTop = 0xFFFFFFFFu - 5;  // 2^32 - 6
    host.ticks = std::vector{ticks(nearTop, 0, nearTop, 0)};
    CPUSampler sampler(host);
    sampler.sample();
    host.ticks = std::vector{ticks(5, 0, nearTop + 11, 0)};  // user +11, idle +11
    const auto sample = sampler.sample();
    EXPECT_DOUBLE_EQ(sample.cores[0], 50.0);
    EXPECT_DOUBLE_EQ(sample.total, 50.0);
}

TEST(CPUSampler, ProcessorCountChangeReseeds) {
    testing::FakeHost host;
    host.ticks = std::vector<ProcessorTicks>(8, ticks(10, 10, 10, 10));
    CPUSampler sampler(host);
    sampler.sample();
    host.ticks = std::vector<ProcessorTicks>(10, ticks(20, 10, 10, 10));
    const auto changed = sampler.sample();
    EXPECT_EQ(changed.cores, std::vector<double>(10, 0.0));
    EXPECT_EQ(changed.total, 0.0);
    // The next call measures against the ten-processor counters.
    host.ticks = std::vector<ProcessorTicks>(10, ticks(30, 10, 20, 10));
    const auto next = sampler.sample();
    EXPECT_EQ(next.cores, std::vector<double>(10, 50.0));
    EXPECT_DOUBLE_EQ(next.total, 50.0);
}

TEST(CPUSampler, FailureGivesNothingAndKeepsThePreviousCounters) {
    testing::FakeHost host;
    host.ticks = std::vector{ticks(0, 0, 0, 0)};
    CPUSampler sampler(host);
    sampler.sample();
    for (auto failure : {std::optional<std::vector<ProcessorTicks>>(),
                         std::optional(std::vector<ProcessorTicks>{})}) {
        host.ticks = failure;
        const auto failed = sampler.sample();
        EXPECT_TRUE(failed.cores.empty());
        EXPECT_EQ(failed.total, 0.0);
    }
    // Measured against the counters from before the failures.
    host.ticks = std::vector{ticks(30, 0, 10, 0)};
    const auto after = sampler.sample();
    ASSERT_EQ(after.cores.size(), 1u);
    EXPECT_DOUBLE_EQ(after.cores[0], 75.0);
    EXPECT_DOUBLE_EQ(after.total, 75.0);
}

TEST(CPUSampler, FiguresStayWithin0And100) {
    // Whole tick counts never leave 0..100 by themselves; the figures all go through one
    // bounded division, given here the inputs that do leave the range.
    struct Case {
        double part;
        double whole;
        double expected;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const Case c : {
             Case{150, 100, 100},        // a part above its whole
             Case{0.1 + 0.2, 0.3, 100},  // rounding lands just above 100
             Case{-5, 100, 0},           // a negative part
             Case{nan, 100, 0},          // not a number
             Case{inf, 100, 100},        // an infinite part
             Case{50, 0, 0},             // nothing to divide by
             Case{50, -10, 0},           // a negative whole
             Case{50, nan, 0},           // a whole that is not a number
             Case{25, 100, 25},          // and an ordinary share stays as it is
         }) {
        SCOPED_TRACE(::testing::Message() << c.part << " of " << c.whole);
        EXPECT_EQ(boundedPercent(c.part, c.whole), c.expected);
    }

    testing::FakeHost host;
    host.ticks = std::vector{ticks(0, 0, 0, 0), ticks(0, 0, 0, 0)};
    CPUSampler sampler(host);
    sampler.sample();
    host.ticks = std::vector{ticks(0x7FFFFFFFu, 0x7FFFFFFFu, 0, 0x7FFFFFFFu), ticks(3, 0, 0, 0)};
    const auto sample = sampler.sample();
    EXPECT_EQ(sample.cores, (std::vector<double>{100, 100}));
    EXPECT_EQ(sample.total, 100.0);
}

TEST(CPUSampler, ACounterThatStepsBackCountsAsNoChange) {
    // Per field and per processor: processor 0's idle stepped back while it was fully
    // busy; processor 1's system time stepped back while it was half busy.
    testing::FakeHost host;
    host.ticks = std::vector{ticks(1000, 500, 8000, 0), ticks(1000, 500, 8000, 0)};
    CPUSampler sampler(host);
    sampler.sample();
    host.ticks = std::vector{ticks(1100, 500, 7997, 0), ticks(1050, 498, 8050, 0)};
    const auto sample = sampler.sample();
    EXPECT_EQ(sample.cores, (std::vector<double>{100, 50}));
    EXPECT_DOUBLE_EQ(sample.total, 150.0 / 200.0 * 100.0);
}

TEST(CPUSampler, AnIowaitThatStepsBackOnTheKernelsCountersLeavesBusyProcessorsBusy) {
    // Two fully busy processors whose iowait went down between two reads of /proc/stat
    // (proc(5) allows it), and a third half busy one whose counters all went forward.
    TempTree tree;
    tree.write("proc/stat",
               "cpu  0 0 0 0 0 0 0 0 0 0\n"
               "cpu0 5000 0 1000 90000 340 0 20 0 0 0\n"
               "cpu1 7000 10 2000 80000 12 0 30 0 0 0\n"
               "cpu2 3000 0 1000 95000 5 0 10 0 0 0\n"
               "intr 1\n");
    platform::LinuxHost host(tree.root());
    CPUSampler sampler(host);
    sampler.sample();
    tree.write("proc/stat",
               "cpu  0 0 0 0 0 0 0 0 0 0\n"
               "cpu0 5090 0 1010 90000 338 0 20 0 0 0\n"
               "cpu1 7080 10 2020 80000 9 0 30 0 0 0\n"
               "cpu2 3040 0 1010 95050 5 0 10 0 0 0\n"
               "intr 1\n");
    const auto sample = sampler.sample();
    EXPECT_EQ(sample.cores, (std::vector<double>{100, 100, 50}));
    EXPECT_DOUBLE_EQ(sample.total, 250.0 / 300.0 * 100.0);
}

}  // namespace
}  // namespace zorvik
