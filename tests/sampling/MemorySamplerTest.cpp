/*
 * Turns page counts and installed bytes held by a FakeHost into a used and total pair, and checks
 * both. The three counts are summed and multiplied by the page size, and the result never exceeds
 * the installed size.
 */
#include "sampling/MemorySampler.h"

#include <gtest/gtest.h>

#include "support/FakeHost.h"

namespace zorvik {
namespace {

TEST(MemorySampler, ActiveWiredAndCompressedPagesAreInUse) {
    testing::FakeHost host;
    host.pages = platform::MemoryPageCounts{100, 20, 3};
    host.pageBytes = 16384;
    host.installed = 1ULL << 30;
    const auto sample = MemorySampler(host).sample();
    EXPECT_EQ(sample.used, 123u * 16384);
    EXPECT_EQ(sample.total, 1ULL << 30);
}

TEST(MemorySampler, NeverMoreThanInstalled) {
    testing::FakeHost host;
    host.installed = 4096 * 10;
    // With 4096-byte pages, the second case's sum wraps to 1 page in 64 bits, and the third's 2^52
    // pages make 2^64 bytes, which wraps to 0. Unchecked arithmetic would report almost nothing
    // used.
    for (const auto pages :
         {platform::MemoryPageCounts{11, 0, 0}, platform::MemoryPageCounts{UINT64_MAX, 1, 1},
          platform::MemoryPageCounts{UINT64_MAX / 4096 + 1, 0, 0}}) {
        host.pages = pages;
        const auto sample = MemorySampler(host).sample();
        EXPECT_EQ(sample.used, 4096u * 10) << pages.active;
        EXPECT_EQ(sample.total, 4096u * 10);
    }
}

TEST(MemorySampler, FailedCountsGiveZeroUsedButTheInstalledMemory) {
    testing::FakeHost host;
    host.pages = std::nullopt;
    host.installed = 8ULL << 30;
    const auto sample = MemorySampler(host).sample();
    EXPECT_EQ(sample.used, 0u);
    EXPECT_EQ(sample.total, 8ULL << 30);
    EXPECT_EQ(host.callCount("physicalMemory"), 1);
}

TEST(MemorySampler, NothingInstalledKnownMeansNothingUsed) {
    testing::FakeHost host;
    host.pages = platform::MemoryPageCounts{5, 5, 5};
    host.installed = 0;
    const auto sample = MemorySampler(host).sample();
    EXPECT_EQ(sample.used, 0u);
    EXPECT_EQ(sample.total, 0u);
}

}  // namespace
}  // namespace zorvik
