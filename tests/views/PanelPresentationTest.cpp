/*
 * Checks the functions that turn raw figures into what the panel shows and what a screen reader
 * hears, without creating a widget. Most groups are tables: a case holds the input and the
 * expected texts or colours, and one parameterised test runs the function on each case. The
 * expected values fix the rounding, the thresholds where a colour or text changes, and the
 * difference between a figure that is zero and one that is unknown. The cases share no state, so
 * they can run in any order.
 */
#include "views/PanelPresentation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zorvik {
namespace {

// The ull suffix makes the products 64 bits wide: 16 * GiB is 2 to the power 34 and would not fit
// in 32 bits.
constexpr std::uint64_t GiB = 1ull << 30;
constexpr std::uint64_t MiB = 1ull << 20;

// ---- Tiles ------------------------------------------------------------------------------

struct TileCase {
    const char* what;
    MetricFigures figures;
    // Index into the result of metricTiles(): 0 is CPU, 1 GPU, 2 memory, 3 the volume.
    int tile;
    // Title, value, detail, level and tint, in that order. The level is the unrounded number
    // behind the value.
    TileContent expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TileCase. Without it a failing case would be printed as raw bytes and not by its description.
void PrintTo(const TileCase& c, std::ostream* os) {
    *os << c.what;
}

class MetricTiles : public ::testing::TestWithParam<TileCase> {};

TEST_P(MetricTiles, TextsLevelAndTint) {
    const auto& c = GetParam();
    EXPECT_EQ(metricTiles(c.figures)[c.tile], c.expected);
}

// Figures as they are before any sample. By the cases below, CPU, memory and volume then read as
// 0%, while the GPU counts as absent.
MetricFigures base() {
    return MetricFigures{};
}
// Applies the change to a fresh copy of base(), so a case spells out only the fields it is about
// and cannot affect another case.
MetricFigures with(auto change) {
    auto f = base();
    change(f);
    return f;
}

// Texts round while the level does not: 99.6 shows 100% and keeps 99.6, and 62.5 shows 62%, a tie
// going to the even number. The CPU detail takes the larger of the two core counts, so 10 and 8
// give 10, and 4 with a failed count of -1 gives 4. An unknown figure puts dashes in both texts
// and 0 in the level, even where a total or free size is known. An infinite CPU load shows a dash
// but keeps its core count and its level.
INSTANTIATE_TEST_SUITE_P(
    Cases, MetricTiles,
    ::testing::Values(
        TileCase{"cpu 37.4 has no fraction digits",
                 with([](auto& f) { f.cpu = 37.4, f.coreCount = 2, f.processorsOnline = 2; }),
                 0,
                 {"CPU", "37%", "2 ядер", 37.4, ColorRole::blue}},
        TileCase{"cpu 99.6 rounds to 100",
                 with([](auto& f) { f.cpu = 99.6; }),
                 0,
                 {"CPU", "100%", "0 ядер", 99.6, ColorRole::blue}},
        TileCase{"no cores sampled yet: the system's processor count",
                 with([](auto& f) { f.processorsOnline = 8; }),
                 0,
                 {"CPU", "0%", "8 ядер", 0, ColorRole::blue}},
        TileCase{"more cores sampled than reported online",
                 with([](auto& f) { f.coreCount = 10, f.processorsOnline = 8; }),
                 0,
                 {"CPU", "0%", "10 ядер", 0, ColorRole::blue}},
        TileCase{"a failed processor count reads as none",
                 with([](auto& f) { f.coreCount = 4, f.processorsOnline = -1; }),
                 0,
                 {"CPU", "0%", "4 ядер", 0, ColorRole::blue}},
        TileCase{"cpu that is no figure shows the dash",
                 with([](auto& f) { f.cpu = std::numeric_limits<double>::infinity(); }),
                 0,
                 {"CPU", "—", "0 ядер", std::numeric_limits<double>::infinity(), ColorRole::blue}},
        TileCase{"cpu unknown (another machine out of reach)",
                 with([](auto& f) { f.cpu.reset(), f.coreCount = 4; }),
                 0,
                 {"CPU", "—", "—", 0, ColorRole::blue}},
        TileCase{"memory unknown",
                 with([](auto& f) { f.ramPercent.reset(), f.ramTotal = 16 * GiB; }),
                 2,
                 {"ОЗУ", "—", "—", 0, ColorRole::green}},
        TileCase{"volume unknown",
                 with([](auto& f) { f.ssdPercent.reset(), f.ssdFree = GiB; }),
                 3,
                 {"SSD", "—", "—", 0, ColorRole::orange}},
        TileCase{"gpu absent", base(), 1, {"GPU", "—", "недоступно", 0, ColorRole::purple}},
        TileCase{"gpu present as 0",
                 with([](auto& f) { f.gpu = 0.0; }),
                 1,
                 {"GPU", "0%", "нагрузка", 0, ColorRole::purple}},
        TileCase{"gpu 62.5 rounds to even",
                 with([](auto& f) { f.gpu = 62.5; }),
                 1,
                 {"GPU", "62%", "нагрузка", 62.5, ColorRole::purple}},
        TileCase{
            "memory 8 of 16 GiB",
            with([](auto& f) { f.ramPercent = 50, f.ramUsed = 8 * GiB, f.ramTotal = 16 * GiB; }),
            2,
            {"ОЗУ", "50%", "8 ГБ / 16 ГБ", 50, ColorRole::green}},
        TileCase{"memory before the first sample",
                 base(),
                 2,
                 {"ОЗУ", "0%", "0 КБ / 0 КБ", 0, ColorRole::green}},
        TileCase{"volume with 120 GiB free",
                 with([](auto& f) { f.ssdPercent = 81.2, f.ssdFree = 120 * GiB; }),
                 3,
                 {"SSD", "81%", "120 ГБ свободно", 81.2, ColorRole::orange}},
        TileCase{"volume with 500 MiB free",
                 with([](auto& f) { f.ssdFree = 500 * MiB; }),
                 3,
                 {"SSD", "0%", "500 МБ свободно", 0, ColorRole::orange}}));

struct BarCase {
    // In percent despite the name: 50 means half full.
    double fraction;
    // The bar's own colour, expected as long as the level stays below 75.
    ColorRole tint;
    // Share of the bar's width, from 0 to 1.
    double fill;
    ColorRole color;
};

class LevelBar : public ::testing::TestWithParam<BarCase> {};

// The two functions get the same raw level. The fill is clamped and the colour is not, so each is
// checked on its own.
TEST_P(LevelBar, FillClampedAndColouredByUnclampedLevel) {
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(barFill(c.fraction), c.fill) << c.fraction;
    EXPECT_EQ(barColor(c.fraction, c.tint), c.color) << c.fraction;
}

// Both limits belong to the higher step: 74.99 keeps the tint, 75 is orange, 89.99 is still orange
// and 90 is red. 120 fills the bar to 1 and is red, while -5 leaves it empty in its own tint. NaN
// also gives an empty bar in its own tint, so it must never reach the fill or pass for a high
// level.
INSTANTIATE_TEST_SUITE_P(
    Cases, LevelBar,
    ::testing::Values(BarCase{0, ColorRole::blue, 0, ColorRole::blue},
                      BarCase{50, ColorRole::blue, 0.5, ColorRole::blue},
                      BarCase{74.99, ColorRole::green, 0.7499, ColorRole::green},
                      BarCase{75, ColorRole::green, 0.75, ColorRole::orange},
                      BarCase{89.99, ColorRole::purple, 0.8999, ColorRole::orange},
                      BarCase{90, ColorRole::purple, 0.9, ColorRole::red},
                      BarCase{120, ColorRole::blue, 1, ColorRole::red},
                      BarCase{-5, ColorRole::orange, 0, ColorRole::orange},
                      BarCase{std::numeric_limits<double>::quiet_NaN(), ColorRole::blue, 0,
                              ColorRole::blue}));

// ---- Captions and chips -----------------------------------------------------------------

TEST(ProcessCaptions, ThirdCaptionFollowsMode) {
    // Sorting by CPU has no caption of its own: the CPU figure has its own place in the row, so
    // the other column goes on showing memory.
    const std::pair<SortMode, const char*> cases[] = {
        {SortMode::cpu, "ПАМЯТЬ"}, {SortMode::memory, "ПАМЯТЬ"}, {SortMode::disk, "ДИСК"}};
    for (const auto& [mode, caption] : cases) EXPECT_EQ(secondColumnCaption(mode), caption);
}

TEST(SortChips, OnlyTheCurrentModeIsSelected) {
    // Runs through every pair of chip and current mode, so a mode added to allSortModes is covered
    // without a change here.
    for (auto current : allSortModes) {
        for (auto chip : allSortModes) {
            const auto style = chipStyle(chip, current);
            if (chip == current) {
                EXPECT_EQ(style, (ChipStyle{true, ColorRole::primary, {ColorRole::primary, 0.13}}));
            } else {
                EXPECT_EQ(style, (ChipStyle{false, ColorRole::secondary, {ColorRole::clear, 0}}));
            }
        }
    }
}

// ---- Rows -------------------------------------------------------------------------------

struct CpuCase {
    // In percent, and it may pass 100: the last case has 250.
    double cpu;
    const char* text;
    ColorRole color;
};

class RowCpu : public ::testing::TestWithParam<CpuCase> {};

// Only the CPU figure varies. The mode is fixed, as it matters to the second figure and not to
// this one.
TEST_P(RowCpu, TextAndColourSteps) {
    const auto& c = GetParam();
    ProcInfo p;
    p.pid = 7;
    p.name = "x";
    p.cpu = c.cpu;
    const auto figures = rowFigures(p, SortMode::cpu);
    EXPECT_EQ(figures.cpu, c.text);
    EXPECT_EQ(figures.cpuColor, c.color) << c.cpu;
}

// The colour follows the raw figure and not the text: 39.99 is shown as 40% yet stays primary, and
// 89.96 is shown as 90% yet stays orange. Rows keep one decimal, with a comma, where tiles show
// whole percents: 89.9 becomes 89,9%, while 89.96 rounds to 90,0 and loses its zero.
INSTANTIATE_TEST_SUITE_P(Cases, RowCpu,
                         ::testing::Values(CpuCase{0, "0%", ColorRole::primary},
                                           CpuCase{39.99, "40%", ColorRole::primary},
                                           CpuCase{40, "40%", ColorRole::orange},
                                           CpuCase{89.9, "89,9%", ColorRole::orange},
                                           CpuCase{89.96, "90%", ColorRole::orange},
                                           CpuCase{90, "90%", ColorRole::red},
                                           CpuCase{250, "250%", ColorRole::red}));

struct SecondCase {
    const char* what;
    SortMode mode;
    // Empty means not known, which is shown as a dash and not as zero.
    std::optional<std::uint64_t> memory;
    std::optional<double> disk;
    const char* text;
};

void PrintTo(const SecondCase& c, std::ostream* os) {
    *os << c.what;
}

class RowSecondFigure : public ::testing::TestWithParam<SecondCase> {};

// The same text is expected from secondFigure() and from the full set of row figures, so the two
// cannot drift apart.
TEST_P(RowSecondFigure, ByMode) {
    const auto& c = GetParam();
    ProcInfo p;
    p.pid = 7;
    p.name = "x";
    p.memory = c.memory;
    p.diskPerSec = c.disk;
    EXPECT_EQ(secondFigure(p, c.mode), c.text);
    EXPECT_EQ(rowFigures(p, c.mode).second, c.text);
}

// A disk rate below 512 bytes per second counts as idle and shows a dash. At exactly 512 the
// figure appears, though 512 / 1024 is 0.5 and rounds to 0 КБ/с. NaN shows a dash as well. The
// mode alone picks the figure: a disk rate of 9000 does not fill in for missing memory, and 3 MiB
// of memory does not fill in for a missing rate.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowSecondFigure,
    ::testing::Values(
        SecondCase{"disk absent", SortMode::disk, 3 * MiB, std::nullopt, "—"},
        SecondCase{"disk 511", SortMode::disk, 3 * MiB, 511.0, "—"},
        SecondCase{"disk exactly 512", SortMode::disk, std::nullopt, 512.0, "0 КБ/с"},
        SecondCase{"disk 3072", SortMode::disk, std::nullopt, 3072.0, "3 КБ/с"},
        SecondCase{"disk 1.5 MiB/s", SortMode::disk, std::nullopt, 1.5 * MiB, "1,5 МБ/с"},
        SecondCase{"disk NaN", SortMode::disk, std::nullopt,
                   std::numeric_limits<double>::quiet_NaN(), "—"},
        SecondCase{"memory absent (cpu mode)", SortMode::cpu, std::nullopt, 9000.0, "—"},
        SecondCase{"memory absent (memory mode)", SortMode::memory, std::nullopt, 9000.0, "—"},
        SecondCase{"memory 3 MiB (cpu mode)", SortMode::cpu, 3 * MiB, std::nullopt, "3 МБ"},
        SecondCase{"memory 3 MiB (memory mode)", SortMode::memory, 3 * MiB, 9000.0, "3 МБ"}));

// The two records differ only in isSystem, so the marker can come from nothing else. It is a flag
// of its own and leaves the PID text as it is.
TEST(RowFigures, PidLineAndSystemMarker) {
    ProcInfo user;
    user.pid = 123;
    user.name = "a";
    user.isSystem = false;
    ProcInfo system;
    system.pid = 123;
    system.name = "a";
    system.isSystem = true;
    EXPECT_EQ(rowFigures(user, SortMode::cpu).pid, "PID 123");
    EXPECT_FALSE(rowFigures(user, SortMode::cpu).systemMarker);
    EXPECT_EQ(rowFigures(system, SortMode::cpu).pid, "PID 123");
    EXPECT_TRUE(rowFigures(system, SortMode::cpu).systemMarker);
    // Compares the characters. EXPECT_EQ on two C strings would compare their addresses.
    EXPECT_STREQ(systemMarkerText, "· система");
}

// The arguments are hover first, then confirmation. With both set the result equals confirmation
// alone, so moving the pointer over a row that asks does not change its red background.
TEST(RowStates, ConfirmationTakesPrecedenceOverHover) {
    EXPECT_EQ(rowBackground(false, false), (Tint{ColorRole::clear, 0}));
    EXPECT_EQ(rowBackground(true, false), (Tint{ColorRole::primary, 0.06}));
    EXPECT_EQ(rowBackground(false, true), (Tint{ColorRole::red, 0.1}));
    EXPECT_EQ(rowBackground(true, true), (Tint{ColorRole::red, 0.1}));
    EXPECT_EQ(killButtonTint(true), (Tint{ColorRole::red, 1}));
    EXPECT_EQ(killButtonTint(false), (Tint{ColorRole::secondary, 1}));
}

TEST(RowTexts, ConfirmationQuestionAndClipboard) {
    EXPECT_EQ(confirmationQuestion("Safari Web Content"), "Завершить «Safari Web Content»?");
    // Only the digits are copied, without the PID prefix the row shows, so the text can be pasted
    // into a command.
    EXPECT_EQ(pidClipboardText(4321), "4321");
}

struct MenuCase {
    const char* what;
    // A missing path and an empty one are separate cases with the same result: neither offers to
    // reveal the file.
    std::optional<std::string> path;
    // Compared as a whole, so the order and the separator count too. The view tests pick menu
    // actions by position, which relies on reveal coming last.
    std::vector<RowMenuItem> items;
};

void PrintTo(const MenuCase& c, std::ostream* os) {
    *os << c.what;
}

class RowMenu : public ::testing::TestWithParam<MenuCase> {};

TEST_P(RowMenu, RevealOnlyWithAKnownPath) {
    const auto& c = GetParam();
    ProcInfo p;
    p.pid = 9;
    p.name = "x";
    p.path = c.path;
    EXPECT_EQ(rowMenuItems(p), c.items);
}

using enum RowMenuItem;
// The items can be named without RowMenuItem:: because of the using enum declaration above.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowMenu,
    ::testing::Values(MenuCase{"no path", std::nullopt, {forceKill, separator, copyPid}},
                      MenuCase{"empty path", "", {forceKill, separator, copyPid}},
                      MenuCase{"path", "/usr/bin/top", {forceKill, separator, copyPid, reveal}}));

TEST(RowMenu, Texts) {
    EXPECT_EQ(rowMenuText(forceKill), "Завершить принудительно");
    EXPECT_EQ(rowMenuText(copyPid), "Скопировать PID");
    EXPECT_EQ(rowMenuText(reveal), "Показать в файловом менеджере");
}

// ---- What screen readers read ----------------------------------------------------------

TEST(AccessibleNames, TilesReadLabelValueAndDetail) {
    EXPECT_EQ(tileAccessibleName({"CPU", "25%", "2 ядра", 25, ColorRole::blue}),
              "CPU: 25%, 2 ядра");
    // No graphics card: the tile's dash is not read out.
    const auto gpu = metricTiles(MetricFigures{})[1];
    EXPECT_EQ(tileAccessibleName(gpu), "GPU: недоступно");
    EXPECT_EQ(diskAccessibleName("12 КБ/с", "3 МБ/с"), "Диск: чтение 12 КБ/с, запись 3 МБ/с");
}

struct RowNameCase {
    const char* what;
    SortMode mode;
    std::optional<std::uint64_t> memory;
    std::optional<double> disk;
    // Adds a word to the name and leaves the description unchanged.
    bool system;
    const char* name;
    const char* description;
};

void PrintTo(const RowNameCase& c, std::ostream* os) {
    *os << c.what;
}

class RowAccessibleName : public ::testing::TestWithParam<RowNameCase> {};

// The name holds what identifies the row and the description holds what changes with each scan.
// The CPU load is the same in every case, and 12.34 is read as 12%, without the decimal the
// visible row would have.
TEST_P(RowAccessibleName, NameAndPidNameTheRowItsFiguresDescribeIt) {
    const auto& c = GetParam();
    ProcInfo p;
    p.pid = 4321;
    p.name = "Web Content";
    p.cpu = 12.34;
    p.memory = c.memory;
    p.diskPerSec = c.disk;
    p.isSystem = c.system;
    EXPECT_EQ(rowAccessibleName(p), c.name);
    EXPECT_EQ(rowAccessibleDescription(p, c.mode), c.description);
}

// Sorting by disk puts the rate in place of memory. A figure the row would show as a dash is left
// out of the speech altogether: 100 bytes per second is below the limit of 512, and unknown memory
// has nothing to read, so only the CPU part remains.
INSTANTIATE_TEST_SUITE_P(
    Cases, RowAccessibleName,
    ::testing::Values(RowNameCase{"memory by cpu", SortMode::cpu, 240 * MiB, std::nullopt, false,
                                  "Web Content, PID 4321", "CPU 12%, память 240 МБ"},
                      RowNameCase{"memory by memory", SortMode::memory, 3 * MiB, 2048.0, false,
                                  "Web Content, PID 4321", "CPU 12%, память 3 МБ"},
                      RowNameCase{"disk by disk", SortMode::disk, 3 * MiB, 1.5 * MiB, false,
                                  "Web Content, PID 4321", "CPU 12%, диск 1,5 МБ/с"},
                      RowNameCase{"an idle disk is not read", SortMode::disk, 3 * MiB, 100.0, false,
                                  "Web Content, PID 4321", "CPU 12%"},
                      RowNameCase{"unknown memory is not read", SortMode::cpu, std::nullopt,
                                  std::nullopt, false, "Web Content, PID 4321", "CPU 12%"},
                      RowNameCase{"a system process says so", SortMode::cpu, 3 * MiB, std::nullopt,
                                  true, "Web Content, PID 4321, системный",
                                  "CPU 12%, память 3 МБ"}));

// A reader that speaks changes hears the row again only when a figure it hears moves by a
// whole step: the name never changes with the figures, the description only at whole percents.
TEST(RowAccessibleTexts, ScansWithinAWholeStepChangeNothingAReaderHears) {
    ProcInfo p;
    p.pid = 7;
    p.name = "worker";
    p.memory = 64 * MiB;
    std::vector<std::string> descriptions;
    // The first four values round to 12, from below as well as from above, and 13.2 is the first
    // to cross into the next whole percent. Memory stays fixed, so any change in the text comes
    // from the CPU load.
    for (const double cpu : {12.1, 12.3, 11.8, 12.4, 13.2}) {
        p.cpu = cpu;
        EXPECT_EQ(rowAccessibleName(p), "worker, PID 7");
        descriptions.push_back(rowAccessibleDescription(p, SortMode::cpu));
    }
    // The whole sequence is compared, so a text that changed for one scan and then went back would
    // fail as well.
    EXPECT_EQ(descriptions,
              (std::vector<std::string>{"CPU 12%, память 64 МБ", "CPU 12%, память 64 МБ",
                                        "CPU 12%, память 64 МБ", "CPU 12%, память 64 МБ",
                                        "CPU 13%, память 64 МБ"}));
}

TEST(AccessibleNames, KillButtonNamesItsProcess) {
    EXPECT_EQ(killButtonName("sleep"), "Завершить «sleep»");
}

TEST(Toast, CapsuleColourByOutcome) {
    // The flag picks red over green. The opacity is 0.92 either way, so the colour alone tells the
    // outcomes apart.
    EXPECT_EQ(toastBackground(true), (Tint{ColorRole::red, 0.92}));
    EXPECT_EQ(toastBackground(false), (Tint{ColorRole::green, 0.92}));
}

}  // namespace
}  // namespace zorvik
