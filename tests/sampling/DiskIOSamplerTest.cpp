/*
 * Checks how cumulative per-disk byte counters become read and write rates. Each test puts
 * counters and a clock value into a fake host, calls the sampler, and compares the result with the
 * byte difference divided by the elapsed time. The sampler carries its baseline from one call to
 * the next, so the order of calls inside a test is part of what is tested. A disk without a usable
 * baseline contributes zero and is measured from the following call on.
 */
#include "sampling/DiskIOSampler.h"

#include <gtest/gtest.h>

#include "support/FakeHost.h"

namespace zorvik {
namespace {

using platform::BlockDeviceCounters;

// The fake clock counts nanoseconds, so adding this value makes a byte difference equal to the
// rate per second.
constexpr std::uint64_t second = 1'000'000'000;
constexpr std::uint64_t mib = 1 << 20;

TEST(DiskIOSampler, FirstCallIsZeroAndSeeds) {
    testing::FakeHost host;
    host.disks = std::vector<BlockDeviceCounters>{{"sda", 500 * mib, 700 * mib}};
    DiskIOSampler sampler(host);
    const auto first = sampler.sample();
    EXPECT_EQ(first.readPerSec, 0.0);
    EXPECT_EQ(first.writePerSec, 0.0);

    host.clock += second;
    host.disks = std::vector<BlockDeviceCounters>{{"sda", 501 * mib, 703 * mib}};
    const auto next = sampler.sample();
    EXPECT_DOUBLE_EQ(next.readPerSec, 1.0 * mib);
    EXPECT_DOUBLE_EQ(next.writePerSec, 3.0 * mib);
}

TEST(DiskIOSampler, RatesCoverTheRealIntervalAndAllDisks) {
    testing::FakeHost host;
    host.disks = std::vector<BlockDeviceCounters>{{"sda", 0, 0}, {"nvme0n1", 100, 100}};
    DiskIOSampler sampler(host);
    sampler.sample();
    // Two seconds later (a late tick), 10 MiB more read in total over both disks.
    host.clock += 2 * second;
    // Reads grow by 4 MiB on sda and 6 MiB on nvme0n1, so 10 MiB over 2 s is 5 MiB/s. Writes grow
    // by 1000 bytes over the same 2 s, which is 500 per second.
    host.disks = std::vector<BlockDeviceCounters>{{"sda", 4 * mib, 0},
                                                  {"nvme0n1", 100 + 6 * mib, 100 + 1000}};
    const auto sample = sampler.sample();
    EXPECT_DOUBLE_EQ(sample.readPerSec, 5.0 * mib);
    EXPECT_DOUBLE_EQ(sample.writePerSec, 500.0);

    // The next rate covers only the interval since that call.
    host.clock += second / 2;
    // 1000 more bytes in half a second make 2000 per second. Had the baseline stayed at the first
    // call, the earlier 10 MiB would be counted again.
    host.disks = std::vector<BlockDeviceCounters>{{"sda", 4 * mib + 1000, 0},
                                                  {"nvme0n1", 100 + 6 * mib, 100 + 1000}};
    const auto later = sampler.sample();
    EXPECT_DOUBLE_EQ(later.readPerSec, 2000.0);
    EXPECT_DOUBLE_EQ(later.writePerSec, 0.0);
}

TEST(DiskIOSampler, EachDiskIsMeasuredAgainstItsOwnCounters) {
    // sdb leaves the set for one read and comes back with its counters since boot: it
    // only sets its baseline again, while sda's traffic counts throughout.
    testing::FakeHost host;
    // Created before any disks are set in the host, so the first step below is the seeding call
    // and expects zeros.
    DiskIOSampler sampler(host);
    struct Step {
        std::vector<BlockDeviceCounters> disks;
        double read;
        double write;
    };
    const std::uint64_t lifetime = 1ULL << 40;  // 1 TiB since boot
    // One sampler runs through all the steps, so each row's expected rates depend on the row
    // before it. In the third row sdb returns 1 MiB above its old reading, yet only sda's 1 MiB is
    // expected; in the fourth sdb adds 4 - 1 = 3 MiB of reads.
    const std::vector<Step> steps = {
        {{{"sda", 10 * mib, 10 * mib}, {"sdb", lifetime, lifetime}}, 0, 0},
        {{{"sda", 10 * mib, 12 * mib}}, 0, 2.0 * mib},
        {{{"sda", 11 * mib, 12 * mib}, {"sdb", lifetime + mib, lifetime}}, 1.0 * mib, 0},
        {{{"sda", 11 * mib, 12 * mib}, {"sdb", lifetime + 4 * mib, lifetime + mib}},
         3.0 * mib,
         1.0 * mib},
        // sdb's driver started over: its counters went back, it adds nothing this time.
        {{{"sda", 12 * mib, 12 * mib}, {"sdb", mib, 0}}, 1.0 * mib, 0},
        {{{"sda", 12 * mib, 12 * mib}, {"sdb", 2 * mib, mib}}, 1.0 * mib, 1.0 * mib},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        // Exactly one second per step, which lets the table state rates as plain byte differences.
        host.clock += second;
        host.disks = steps[i].disks;
        const auto sample = sampler.sample();
        EXPECT_DOUBLE_EQ(sample.readPerSec, steps[i].read);
        EXPECT_DOUBLE_EQ(sample.writePerSec, steps[i].write);
    }
}

TEST(DiskIOSampler, NoDisksStoresAnEmptyBaseline) {
    testing::FakeHost host;
    // An empty list is a successful reading with no disks, unlike the nullopt used for unreadable
    // counters in the next test.
    host.disks = std::vector<BlockDeviceCounters>{};
    DiskIOSampler sampler(host);
    sampler.sample();
    host.clock += second;
    const auto sample = sampler.sample();
    EXPECT_EQ(sample.readPerSec, 0.0);
    EXPECT_EQ(sample.writePerSec, 0.0);
    // A disk that appears brings its counters since boot: the first read only seeds it.
    host.clock += second;
    host.disks = std::vector<BlockDeviceCounters>{{"sda", 900 * mib, 900 * mib}};
    const auto appeared = sampler.sample();
    EXPECT_EQ(appeared.readPerSec, 0.0);
    EXPECT_EQ(appeared.writePerSec, 0.0);
    host.clock += second;
    host.disks = std::vector<BlockDeviceCounters>{{"sda", 900 * mib + 2048, 900 * mib + 4096}};
    const auto next = sampler.sample();
    EXPECT_DOUBLE_EQ(next.readPerSec, 2048.0);
    EXPECT_DOUBLE_EQ(next.writePerSec, 4096.0);
}

TEST(DiskIOSampler, UnreadableCountersStartAfreshInsteadOfCountingSinceBoot) {
    testing::FakeHost host;
    host.disks = std::vector<BlockDeviceCounters>{{"sda", 900 * mib, 900 * mib}};
    DiskIOSampler sampler(host);
    sampler.sample();
    host.clock += second;
    // A failed read also discards the old baseline. The 901 MiB reading that follows must
    // therefore give 0, not the 1 MiB gained since 900, and the last step measures 903 - 901 = 2
    // MiB.
    host.disks = std::nullopt;
    const auto failed = sampler.sample();
    EXPECT_EQ(failed.readPerSec, 0.0);
    EXPECT_EQ(failed.writePerSec, 0.0);
    host.clock += second;
    host.disks = std::vector<BlockDeviceCounters>{{"sda", 901 * mib, 901 * mib}};
    const auto reseeded = sampler.sample();
    EXPECT_EQ(reseeded.readPerSec, 0.0);
    EXPECT_EQ(reseeded.writePerSec, 0.0);
    host.clock += second;
    host.disks = std::vector<BlockDeviceCounters>{{"sda", 903 * mib, 901 * mib}};
    EXPECT_DOUBLE_EQ(sampler.sample().readPerSec, 2.0 * mib);
}

TEST(DiskIOSampler, NoElapsedTimeGivesZero) {
    testing::FakeHost host;
    host.disks = std::vector<BlockDeviceCounters>{{"sda", 0, 0}};
    DiskIOSampler sampler(host);
    sampler.sample();
    // The counters move while the clock does not. Dividing by the zero interval would give
    // infinity, so the rate has to be 0.
    host.disks = std::vector<BlockDeviceCounters>{{"sda", mib, mib}};
    const auto sample = sampler.sample();  // same clock reading
    EXPECT_EQ(sample.readPerSec, 0.0);
    EXPECT_EQ(sample.writePerSec, 0.0);
}

}  // namespace
}  // namespace zorvik
