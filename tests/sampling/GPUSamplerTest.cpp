#include "sampling/GPUSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/FakeHost.h"

namespace zorvik {
namespace {

using Stats = platform::AcceleratorStatistics;

struct GPUCase {
    const char* name;
    std::optional<std::vector<Stats>> accelerators;
    std::optional<double> expected;
};

class GPUSamplerCases : public ::testing::TestWithParam<GPUCase> {};

TEST_P(GPUSamplerCases, BusiestAcceleratorClamped) {
    testing::FakeHost host;
    host.accelerators = GetParam().accelerators;
    GPUSampler sampler(host);
    const auto result = sampler.sample();
    ASSERT_EQ(result.has_value(), GetParam().expected.has_value());
    if (result) {
        EXPECT_DOUBLE_EQ(*result, *GetParam().expected);
    }
    EXPECT_EQ(host.callCount("acceleratorStatistics"), 1);
}

const double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Cases, GPUSamplerCases,
    ::testing::Values(
        GPUCase{"enumerationFails", std::nullopt, std::nullopt},
        GPUCase{"noAccelerators", std::vector<Stats>{}, std::nullopt},
        GPUCase{"maxOverStatistics",
                std::vector<Stats>{{{"Device Utilization %", 35}, {"Renderer Utilization %", 50}}},
                50},
        GPUCase{"busiestAcceleratorFirst",
                std::vector<Stats>{{{"Device Utilization %", 70}}, {{"GPU Busy", 20}}}, 70},
        GPUCase{"busiestAcceleratorLast",
                std::vector<Stats>{{{"Device Utilization %", 20}}, {{"GPU Busy", 70}}}, 70},
        GPUCase{"gpuBusyOnly", std::vector<Stats>{{{"GPU Busy", 12}}}, 12},
        GPUCase{"tilerCounts", std::vector<Stats>{{{"Tiler Utilization %", 61}}}, 61},
        GPUCase{"above100", std::vector<Stats>{{{"Device Utilization %", 104}}}, 100},
        GPUCase{"negativeAlone", std::vector<Stats>{{{"Device Utilization %", -3}}}, 0},
        GPUCase{"nanAlone", std::vector<Stats>{{{"GPU Busy", nan}}}, 0},
        GPUCase{"nanDoesNotHideAnother",
                std::vector<Stats>{{{"GPU Busy", nan}}, {{"Device Utilization %", 20}}}, 20},
        GPUCase{"nanBesideAFigure",
                std::vector<Stats>{{{"GPU Busy", nan}, {"Device Utilization %", 33}}}, 33},
        GPUCase{"otherNamesOnly", std::vector<Stats>{{{"In use system memory", 80}}}, std::nullopt},
        GPUCase{"emptyStatistics", std::vector<Stats>{{}}, std::nullopt},
        GPUCase{"oneWithNamesOneWithout",
                std::vector<Stats>{{{"Renderer Utilization %", 44}}, {{"Temperature", 90}}}, 44},
        GPUCase{"suspendedCardIsZero", std::vector<Stats>{{{"GPU Busy", 0}}}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zorvik
