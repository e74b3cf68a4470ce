/*
 * Checks how accelerator statistics are reduced to one GPU load figure. The table-driven cases
 * feed named statistics through a fake host and expect the highest recognised value, held within 0
 * to 100, or no value when nothing recognised is reported. The sysfs test instead runs the real
 * Linux host over a temporary directory tree with a scripted management library, and shows that a
 * suspended card reads as 0 without that library being used.
 */
#include "sampling/GPUSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/GraphicsFixtures.h"
#include "platform/TempTree.h"
#include "platform/linux/LinuxHost.h"
#include "support/FakeHost.h"

namespace zorvik {
namespace {

using Stats = platform::AcceleratorStatistics;
using testing::addCard;
using testing::NvmlLog;
using testing::ScriptedNvml;
using testing::TempTree;

// The name becomes the test's suffix, so it must be unique and use only letters and digits. An
// empty expected means that no figure may be reported, which differs from a figure of 0.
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
    // Presence is compared first and ends the test on a mismatch, so both optionals hold a value
    // when they are dereferenced below.
    ASSERT_EQ(result.has_value(), GetParam().expected.has_value());
    if (result) {
        EXPECT_DOUBLE_EQ(*result, *GetParam().expected);
    }
    // One sample must cost one query of the host.
    EXPECT_EQ(host.callCount("acceleratorStatistics"), 1);
}

const double nan = std::numeric_limits<double>::quiet_NaN();

// A NaN under a recognised name still counts as a reading: alone it gives 0, but beside 20 or 33
// it must not win. Comparisons with NaN are false, so a plain maximum could depend on the order of
// the values.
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
                std::vector<Stats>{{{"Renderer Utilization %", 44}}, {{"Temperature", 90}}}, 44}),
    [](const auto& info) { return std::string(info.param.name); });

// Suspended cards of every kind, each beside counters that would give another figure if
// they were read: the figure is 0, and the management library is not asked.
TEST(GPUSamplerOnSysfs, suspendedCardIsZero) {
    struct Case {
        const char* driver;
        const char* counter;  // relative to /sys/class/drm/card0; empty for none
    };
    for (const Case c : {
             Case{"amdgpu", "device/gpu_busy_percent"},
             Case{"i915", "gt/gt0/rc6_residency_ms"},
             Case{"i915", "power/rc6_residency_ms"},
             Case{"xe", "device/tile0/gt0/gtidle/idle_residency_ms"},
             Case{"nvidia", ""},
         }) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.counter);
        TempTree tree;
        addCard(tree, "card0", "0000:03:00.0", c.driver, "suspended");
        // 99 % busy, or an idle residency that does not move: 100 % busy.
        if (*c.counter) tree.write(std::string("sys/class/drm/card0/") + c.counter, "99\n");
        // Shared with the scripted library, which is handed over to the host, so the test can
        // still read what was called afterwards.
        auto log = std::make_shared<NvmlLog>();
        // Keyed by the same PCI address as the card above, so a query for this card would find 99.
        log->busy["0000:03:00.0"] = 99;
        platform::LinuxHost host(tree.root(), std::make_unique<ScriptedNvml>(log));
        GPUSampler sampler(host);
        // Residency counters give a load only as a change between two readings, so the second call
        // is the one that could show a wrong 100.
        sampler.sample();
        // Compares an optional with a number, so a missing figure fails here as well as a nonzero
        // one.
        EXPECT_EQ(sampler.sample(), 0.0);
        EXPECT_EQ(log->initialised, 0);
        EXPECT_TRUE(log->asked.empty());
    }
}

}  // namespace
}  // namespace zorvik
