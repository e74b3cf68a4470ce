#include "sampling/CPUSampler.h"

#include <gtest/gtest.h>

#include "support/FakeHost.h"

namespace zorvik {
namespace {

using platform::ProcessorTicks;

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
    testing::FakeHost host;
    host.ticks = std::vector{ticks(0, 0, 0, 0), ticks(0, 0, 0, 0)};
    CPUSampler sampler(host);
    sampler.sample();
    host.ticks = std::vector{ticks(0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0xFFFFFFFFu), ticks(3, 0, 0, 0)};
    const auto sample = sampler.sample();
    for (double core : sample.cores) {
        EXPECT_GE(core, 0.0);
        EXPECT_LE(core, 100.0);
    }
    EXPECT_LE(sample.total, 100.0);
    EXPECT_DOUBLE_EQ(sample.total, 100.0);
}

}  // namespace
}  // namespace zorvik
