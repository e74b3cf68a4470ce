/*
 * Drives GraphicsCards over a fixture sysfs tree and checks the busy figures it gives: for Intel
 * cards worked out from idle counters between two reads, for NVIDIA cards asked of a scripted
 * management library. The tests set counters and runtime status in the tree, call read with a time
 * in nanoseconds and compare the statistics. The reader keeps state between reads, so within a
 * test the order of steps matters. The scripted library records its calls in a shared NvmlLog,
 * which stays readable after the reader is gone.
 */
#include "platform/linux/GraphicsCards.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "platform/GraphicsFixtures.h"
#include "platform/TempTree.h"

namespace zorvik::platform {
namespace {

using testing::addCard;
using testing::NvmlLog;
using testing::ScriptedNvml;
using testing::setRuntimeStatus;
using testing::TempTree;

constexpr std::uint64_t second = 1'000'000'000;

// ---- Intel: idle residency -----------------------------------------------------------

struct IntelLayout {
    // Becomes the suffix of the test's name, so it must be unique in the list and hold only
    // letters, digits and underscores.
    const char* name;
    const char* driver;
    // The idle counters, relative to /sys/class/drm/card0: the first GT, then others.
    std::vector<std::string> counters;
    // A file the kernel also has that must not be read as a GT of its own.
    std::string ignored;
    // The busiest GT decides the card's figure: 25 with one GT, 75 with two, never their mean.
    double busiest;  // first GT 25 % busy, the second 75 %
};

// GoogleTest finds this by argument-dependent lookup and prints the name in failures in place of
// the struct's raw bytes.
void PrintTo(const IntelLayout& layout, std::ostream* out) { *out << layout.name; }

class IntelIdleResidency : public ::testing::TestWithParam<IntelLayout> {};

TEST_P(IntelIdleResidency, BusyIsWhatTheIntervalWasNotIdle) {
    const auto& layout = GetParam();
    TempTree tree;
    addCard(tree, "card0", "0000:00:02.0", layout.driver, "active");
    auto write = [&](std::size_t gt, std::uint64_t millis) {
        tree.write("sys/class/drm/card0/" + layout.counters[gt], std::to_string(millis) + "\n");
    };
    auto writeAll = [&](std::uint64_t millis) {
        for (std::size_t gt = 0; gt < layout.counters.size(); ++gt) write(gt, millis);
    };
    // The legacy file stands still: read as a GT it would make the card 100 % busy.
    if (!layout.ignored.empty()) tree.write("sys/class/drm/card0/" + layout.ignored, "5\n");

    GraphicsCards cards(tree.root(), nullptr);
    std::uint64_t now = 100 * second;
    // Reads at the current `now`; nullopt means the card is listed without a figure. ASSERT macros
    // need a function returning void, so a wrong number of cards is reported with ADD_FAILURE
    // before leaving.
    auto figure = [&]() -> std::optional<double> {
        const auto read = cards.read(now);
        EXPECT_TRUE(read);
        if (!read || read->size() != 1) {
            ADD_FAILURE() << "one card expected";
            return std::nullopt;
        }
        const auto& statistics = read->front();
        const auto found = statistics.find("Renderer Utilization %");
        if (found == statistics.end()) return std::nullopt;
        return found->second;
    };

    writeAll(1000);
    EXPECT_FALSE(figure()) << "one reading is no interval";

    now += 2 * second;
    write(0, 1000 + 1500);                                 // idle 1.5 s of 2: 25 % busy
    if (layout.counters.size() > 1) write(1, 1000 + 500);  // idle 0.5 s of 2: 75 % busy
    EXPECT_EQ(figure(), layout.busiest);

    now += 2 * second;
    writeAll(10);  // the driver started over
    EXPECT_FALSE(figure()) << "a counter that went back gives no figure";

    now += 2 * second;
    // The reading taken after the reset is the new base: 10 to 2010 is 2000 ms idle in 2 s, so 0 %
    // busy.
    writeAll(10 + 2000);
    EXPECT_EQ(figure(), 0.0);

    now += 2 * second;
    // Unclamped, 2100 ms of idle in a 2000 ms interval would come to -5 %.
    writeAll(10 + 2000 + 2100);  // a little more idle time than clock time: still 0, not less
    EXPECT_EQ(figure(), 0.0);

    now += 2 * second;
    // The ignored legacy file, where a layout has one, is still in the tree and must not step in
    // with a figure.
    for (const auto& counter : layout.counters)
        std::filesystem::remove(tree.path("sys/class/drm/card0/" + counter));
    EXPECT_FALSE(figure()) << "a missing counter gives no figure, and the card stays listed";
}

// The legacy power file is ignored where per-GT counters exist, but is itself the counter in the
// older kernel's layout.
INSTANTIATE_TEST_SUITE_P(
    Layouts, IntelIdleResidency,
    ::testing::Values(
        IntelLayout{"i915", "i915", {"gt/gt0/rc6_residency_ms"}, "power/rc6_residency_ms", 25},
        IntelLayout{"i915TwoGTs",
                    "i915",
                    {"gt/gt0/rc6_residency_ms", "gt/gt1/rc6_residency_ms"},
                    "power/rc6_residency_ms",
                    75},
        IntelLayout{"i915OlderKernel", "i915", {"power/rc6_residency_ms"}, "", 25},
        IntelLayout{"xe", "xe", {"device/tile0/gt0/gtidle/idle_residency_ms"}, "", 25},
        IntelLayout{"xeWithMediaGT",
                    "xe",
                    {"device/tile0/gt0/gtidle/idle_residency_ms",
                     "device/tile0/gt1/gtidle/idle_residency_ms"},
                    "",
                    75}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IntelIdleResidency, ASuspendedCardIsIdleAndStartsAfreshWhenItWakes) {
    TempTree tree;
    addCard(tree, "card0", "0000:00:02.0", "i915", "active");
    const std::string counter = "sys/class/drm/card0/gt/gt0/rc6_residency_ms";
    GraphicsCards cards(tree.root(), nullptr);
    std::uint64_t now = 10 * second;
    // value() and at() throw when there is no reading or no card, which GoogleTest reports as a
    // failure.
    auto read = [&] { return cards.read(now).value().at(0); };

    tree.write(counter, "1000\n");
    // Called only to store the base reading; one reading gives no figure.
    read();
    now += 2 * second;
    setRuntimeStatus(tree, "0000:00:02.0", "suspended");
    tree.write(counter, "1000\n");  // what a wrongly read counter would show: 100 % busy
    // The whole map is compared: a sleeping card reports under a different key and has no Renderer
    // Utilization entry beside it.
    EXPECT_EQ(read(), (AcceleratorStatistics{{"GPU Busy", 0.0}}));

    // Awake again: the reading from before the sleep is not used.
    now += 2 * second;
    setRuntimeStatus(tree, "0000:00:02.0", "active");
    tree.write(counter, "1200\n");
    // Measured from the 1000 ms read four seconds earlier, 200 ms of idle would show as 95 % busy.
    EXPECT_FALSE(read().contains("Renderer Utilization %"));
    now += 2 * second;
    tree.write(counter, "2200\n");
    // From 1200 to 2200 is 1000 ms idle in 2 s, so 50 % busy.
    EXPECT_EQ(read().at("Renderer Utilization %"), 50.0);
}

// ---- NVIDIA: the management library only while a card is awake -------------------------

TEST(NvidiaCards, TheLibraryIsOpenOnlyWhileACardIsAwake) {
    TempTree tree;
    addCard(tree, "card1", "0000:01:00.0", "nvidia", "suspended");
    // A busy figure beside the card would be read if the card were taken for another kind.
    tree.write("sys/class/drm/card1/device/gpu_busy_percent", "99\n");
    auto log = std::make_shared<NvmlLog>();
    log->busy["0000:01:00.0"] = 40;
    // Held by pointer so that the reader can be destroyed inside the test while the log lives on.
    auto cards = std::make_unique<GraphicsCards>(tree.root(), std::make_unique<ScriptedNvml>(log));
    using Stats = std::vector<AcceleratorStatistics>;

    struct Step {
        const char* status;
        Stats expected;
        // This count and the two below are totals since the start of the test, not per step.
        int initialised;
        int shutdowns;
        std::size_t asked;
    };
    const Stats sleeping{{{"Device Utilization %", 0.0}}};
    const Stats working{{{"Device Utilization %", 40.0}}};
    // A second active read asks again within the same session. Falling asleep closes the session
    // once, staying asleep does nothing more, and waking opens a second one.
    for (const Step& step : {
             Step{"suspended", sleeping, 0, 0, 0},
             Step{"active", working, 1, 0, 1},
             Step{"active", working, 1, 0, 2},
             Step{"suspended", sleeping, 1, 1, 2},
             Step{"suspended", sleeping, 1, 1, 2},
             Step{"active", working, 2, 1, 3},
         }) {
        SCOPED_TRACE(::testing::Message() << step.status << " after " << log->asked.size());
        setRuntimeStatus(tree, "0000:01:00.0", step.status);
        // The time can stay 0, as the library's figure needs no interval between reads.
        EXPECT_EQ(cards->read(0), step.expected);
        EXPECT_EQ(log->initialised, step.initialised);
        EXPECT_EQ(log->shutdowns, step.shutdowns);
        EXPECT_EQ(log->asked.size(), step.asked);
    }
    cards.reset();
    // The last step leaves two sessions opened and one closed, so destroying the reader has to
    // bring the second shutdown.
    EXPECT_FALSE(log->open()) << "the session outlived its reader";
}

TEST(NvidiaCards, OnlyTheAwakeCardIsAskedFor) {
    TempTree tree;
    addCard(tree, "card1", "0000:01:00.0", "nvidia", "suspended");
    addCard(tree, "card2", "0000:02:00.0", "nvidia", "active");
    auto log = std::make_shared<NvmlLog>();
    log->busy = {{"0000:01:00.0", 90}, {"0000:02:00.0", 30}};
    GraphicsCards cards(tree.root(), std::make_unique<ScriptedNvml>(log));
    const auto read = cards.read(0);
    ASSERT_TRUE(read);
    // The sleeping card reports 0 although the script holds 90 for it, which shows its figure does
    // not come from the library.
    EXPECT_EQ(*read, (std::vector<AcceleratorStatistics>{{{"Device Utilization %", 0.0}},
                                                         {{"Device Utilization %", 30.0}}}));
    EXPECT_EQ(log->asked, std::vector<std::string>{"0000:02:00.0"});
}

TEST(NvidiaCards, WithoutTheLibraryAnAwakeCardHasNoFigure) {
    TempTree tree;
    addCard(tree, "card0", "0000:01:00.0", "nvidia", "active");
    auto log = std::make_shared<NvmlLog>();
    log->available = false;
    GraphicsCards cards(tree.root(), std::make_unique<ScriptedNvml>(log));
    const auto read = cards.read(0);
    ASSERT_TRUE(read);
    // The read itself succeeds, but a card without a figure is left out of the list, unlike an
    // Intel card whose counter is missing.
    EXPECT_TRUE(read->empty());
    // An initialise that failed must not be paired with a shutdown.
    EXPECT_EQ(log->shutdowns, 0);
    EXPECT_TRUE(log->asked.empty());
    // And without a library at all (a reader for a tree, not the machine).
    EXPECT_EQ(GraphicsCards(tree.root(), nullptr).read(0)->size(), 0u);
}

}  // namespace
}  // namespace zorvik::platform
