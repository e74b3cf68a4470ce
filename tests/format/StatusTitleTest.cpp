/*
 * Checks how four load figures become a coloured status title and how that title is flattened to
 * text. composeStatusTitle yields styled runs, plainTitle joins their text, and accessibleTitle
 * turns the joined string into a comma-separated list for reading aloud, so the spacing chosen in
 * the first step reaches the last one.
 */
#include "format/StatusTitle.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zorvik {
namespace {

TEST(StatusTitle, AccessibleTitleReadsTheFiguresAsAList) {
    EXPECT_EQ(accessibleTitle(plainTitle(composeStatusTitle(12, std::nullopt, 40, 63))),
              "Zorvik — загрузка системы: CPU 12%, GPU —, ОЗУ 40%, SSD 63%");
    // With no figures the colon goes too, and in the next case the outer spaces add no empty list
    // items.
    EXPECT_EQ(accessibleTitle(""), "Zorvik — загрузка системы");
    EXPECT_EQ(accessibleTitle("  CPU 1%   "), "Zorvik — загрузка системы: CPU 1%");
}

TEST(StatusTitle, ElevenRunsInOrder) {
    const auto runs = composeStatusTitle(12.4, 80.0, 40.0, 95.0);
    ASSERT_EQ(runs.size(), 11u);
    const std::vector<TitleRun> expected = {
        {"CPU ", TitleRunStyle::label, TitleColor::secondary},
        {"12%", TitleRunStyle::value, TitleColor::primary},
        {"   ", TitleRunStyle::separator, TitleColor::primary},
        {"GPU ", TitleRunStyle::label, TitleColor::secondary},
        {"80%", TitleRunStyle::value, TitleColor::orange},
        {"   ", TitleRunStyle::separator, TitleColor::primary},
        {"ОЗУ ", TitleRunStyle::label, TitleColor::secondary},
        {"40%", TitleRunStyle::value, TitleColor::primary},
        {"   ", TitleRunStyle::separator, TitleColor::primary},
        {"SSD ", TitleRunStyle::label, TitleColor::secondary},
        {"95%", TitleRunStyle::value, TitleColor::red},
    };
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(plainTitle(runs), "CPU 12%   GPU 80%   ОЗУ 40%   SSD 95%");
}

TEST(StatusTitle, AbsentGPUIsADashInThePrimaryColour) {
    const auto runs = composeStatusTitle(99, std::nullopt, 99, 99);
    // Each figure takes a label, a value and, except after the last, a separator, so values sit at
    // 1, 4, 7 and 10; index 4 is the GPU's.
    EXPECT_EQ(runs[4].text, "—");
    EXPECT_EQ(runs[4].color, TitleColor::primary);
    EXPECT_EQ(plainTitle(runs), "CPU 99%   GPU —   ОЗУ 99%   SSD 99%");
}

TEST(StatusTitle, ColourComesFromTheUnroundedValue) {
    struct Case {
        double value;
        const char* text;
        TitleColor color;
    };
    // Orange starts at 75 and red at 90, both inclusive, and the comparison comes before rounding:
    // 89.6 prints as 90% yet stays orange. NaN gives the same dash and colour as an absent GPU.
    const Case cases[] = {
        {75, "75%", TitleColor::orange},     {90, "90%", TitleColor::red},
        {74.99, "75%", TitleColor::primary}, {89.6, "90%", TitleColor::orange},
        {74.6, "75%", TitleColor::primary},  {130, "130%", TitleColor::red},
        {NAN, "—", TitleColor::primary},     {0, "0%", TitleColor::primary},
    };
    for (const auto& c : cases) {
        // One value fills all four figures, so the loop below proves that they share the same
        // thresholds.
        const auto runs = composeStatusTitle(c.value, c.value, c.value, c.value);
        for (std::size_t i : {1u, 4u, 7u, 10u}) {
            EXPECT_EQ(runs[i].text, c.text) << c.value;
            EXPECT_EQ(runs[i].color, c.color) << c.value;
        }
    }
}

TEST(StatusTitle, SameFiguresGiveTheSameTitle) {
    EXPECT_EQ(composeStatusTitle(1, 2, 3, 4), composeStatusTitle(1, 2, 3, 4));
}

}  // namespace
}  // namespace zorvik
