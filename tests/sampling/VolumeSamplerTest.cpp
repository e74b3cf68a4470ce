#include "sampling/VolumeSampler.h"

#include <gtest/gtest.h>

#include "support/FakeHost.h"

namespace zorvik {
namespace {

using platform::VolumeCapacity;

struct VolumeCase {
    const char* name;
    std::optional<VolumeCapacity> primary;
    std::optional<VolumeCapacity> fallback;
    std::uint64_t total;
    std::uint64_t free;
    int fallbackCalls;
};

class VolumeSamplerCases : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(VolumeSamplerCases, PrimaryOrFallbackNeverMixed) {
    testing::FakeHost host;
    host.primaryVolume = GetParam().primary;
    host.fallbackVolume = GetParam().fallback;
    const auto sample = VolumeSampler(host).sample();
    EXPECT_EQ(sample.total, GetParam().total);
    EXPECT_EQ(sample.free, GetParam().free);
    EXPECT_EQ(host.callCount("primaryVolumeCapacity"), 1);
    EXPECT_EQ(host.callCount("fallbackVolumeCapacity"), GetParam().fallbackCalls);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeSamplerCases,
    ::testing::Values(
        VolumeCase{"primary", VolumeCapacity{1000, 400}, VolumeCapacity{9000, 9}, 1000, 400, 0},
        VolumeCase{"fullVolumeUsesFallbackWhole", VolumeCapacity{1000, 0}, VolumeCapacity{990, 15},
                   990, 15, 1},
        VolumeCase{"zeroCapacityUsesFallback", VolumeCapacity{0, 500}, VolumeCapacity{800, 200},
                   800, 200, 1},
        VolumeCase{"primaryFails", std::nullopt, VolumeCapacity{800, 200}, 800, 200, 1},
        VolumeCase{"bothFail", std::nullopt, std::nullopt, 0, 0, 1},
        VolumeCase{"fullAndNoFallback", VolumeCapacity{1000, 0}, std::nullopt, 0, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorvik
