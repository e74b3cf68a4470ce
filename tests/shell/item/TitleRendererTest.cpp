/*
 * Checks the status title and the load icon, from composed text to finished pixels.
 * makeStatusTitle yields runs, plain text and loads; titleSize measures the runs and renderTitle
 * paints them with a palette at a given height and scale. For the icon, loadBars reduces four
 * optional loads to levels and colours, and renderLoadIcon draws them. Colours are judged by
 * sampling the images with tolerances, so the tests do not depend on exact glyph shapes.
 */
#include "shell/item/TitleRenderer.h"

#include <gtest/gtest.h>

#include <QImage>
#include <limits>

#include "views/Toolkit.h"

namespace zorvik {
namespace {

// Counts opaque-enough pixels close to `colour` in `image`.
int pixelsNear(const QImage& image, const QColor& colour) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            // Faint edge pixels from anti-aliasing are left out, as their colour says little about
            // the ink.
            if (p.alpha() < 200) continue;
            if (std::abs(p.red() - colour.red()) < 40 &&
                std::abs(p.green() - colour.green()) < 40 &&
                std::abs(p.blue() - colour.blue()) < 40) {
                ++count;
            }
        }
    }
    return count;
}

TEST(TitleRenderer, TitleCarriesTheComposedRunsAndPlainText) {
    const StatusTitle title = makeStatusTitle(12.4, std::nullopt, 40, 63);
    EXPECT_EQ(title.runs, composeStatusTitle(12.4, std::nullopt, 40, 63));
    // 12.4 is shown as 12, and an unknown load becomes a dash while its label stays, so the title
    // keeps four parts. The loads array uses the same order: index 1 is the GPU and index 2 the
    // ОЗУ value.
    EXPECT_EQ(title.plain, "CPU 12%   GPU —   ОЗУ 40%   SSD 63%");
    EXPECT_FALSE(title.loads[1].has_value());
    EXPECT_DOUBLE_EQ(*title.loads[2], 40);
}

TEST(TitleRenderer, FontsFollowTheRunStyles) {
    const QFont label = titleFont(TitleRunStyle::label);
    const QFont value = titleFont(TitleRunStyle::value);
    EXPECT_NEAR(tk::fontSize(label), 9, 1e-9);
    EXPECT_NEAR(tk::fontSize(value), 11, 1e-9);
    EXPECT_EQ(label.weight(), QFont::DemiBold);
    EXPECT_EQ(value.weight(), QFont::DemiBold);
    // Digits of equal width are what keeps the title from changing width as loads change, which
    // the next test measures.
    EXPECT_TRUE(tk::hasTabularDigits(value));
}

TEST(TitleRenderer, WidthDoesNotJitterWithDigitsAndIsSharpOnHiDpi) {
    const auto a = makeStatusTitle(11, 11, 11, 11).runs;
    const auto b = makeStatusTitle(88, 88, 88, 88).runs;
    EXPECT_DOUBLE_EQ(titleSize(a).width(), titleSize(b).width());
    const QImage one = renderTitle(a, 22, 1.0, TitlePalette::forDarkBackground());
    const QImage two = renderTitle(a, 22, 2.0, TitlePalette::forDarkBackground());
    EXPECT_EQ(one.height(), 22);
    EXPECT_EQ(two.height(), 44);
    // Each width is a whole number of pixels, so doubling need not be exact. If 150.3 were rounded
    // up, scale 1 would give 151 and scale 2 would give 301, one short of 302.
    EXPECT_NEAR(two.width(), one.width() * 2, 2);
    EXPECT_DOUBLE_EQ(two.devicePixelRatio(), 2.0);
    // Wide, as a panel title should be.
    EXPECT_GT(one.width(), one.height() * 5);
}

TEST(TitleRenderer, ValuesAreDrawnInTheirLoadColours) {
    struct Case {
        double load;
        bool red, orange;
    };
    // One load from each colour band: red starts at 90 and orange at 75, so 20 must show neither.
    const Case cases[] = {{95, true, false}, {80, false, true}, {20, false, false}};
    for (const bool dark : {true, false}) {
        const TitlePalette palette =
            dark ? TitlePalette::forDarkBackground() : TitlePalette::forLightBackground();
        for (const auto& c : cases) {
            const QImage image =
                renderTitle(makeStatusTitle(c.load, c.load, c.load, c.load).runs, 22, 2.0, palette);
            // Both sides are booleans, so a colour that turns up where it should not fails just
            // like a missing one. The threshold of 20 pixels lets a few stray blends pass.
            EXPECT_EQ(pixelsNear(image, palette.red) > 20, c.red) << c.load << " dark " << dark;
            EXPECT_EQ(pixelsNear(image, palette.orange) > 20, c.orange) << c.load;
        }
    }
}

TEST(TitleRenderer, PalettesContrastWithTheirBackgrounds) {
    // Lightness runs from 0 to 255, so the primary ink is near white on dark and near black on
    // light.
    EXPECT_GT(TitlePalette::forDarkBackground().primary.lightness(), 200);
    EXPECT_LT(TitlePalette::forLightBackground().primary.lightness(), 60);
    for (const auto& p : {TitlePalette::forDarkBackground(), TitlePalette::forLightBackground()}) {
        EXPECT_LT(p.secondary.alpha(), p.primary.alpha());
    }
}

TEST(TitleRenderer, LoadIconBarsFollowTheLoads) {
    const int side = 22;
    const QImage icon = renderLoadIcon({10.0, std::nullopt, 50.0, 95.0}, side, 4.0);
    ASSERT_EQ(icon.width(), side * 4);
    // Height of the coloured fill in each bar's centre column.
    auto filled = [&](int bar) {
        // Repeats the icon's layout to find the bar centres. For side 22 the margin and gap are 2
        // and each bar is 3 wide, so at scale 4 the centres fall at x = 14, 34, 54 and 74. A
        // change to the drawn layout needs the same change here.
        const double margin = side / 11.0, gap = side / 11.0;
        const double width = (side - 2 * margin - 3 * gap) / 4;
        const int x = static_cast<int>((margin + bar * (width + gap) + width / 2) * 4);
        int count = 0;
        for (int y = 0; y < icon.height(); ++y) {
            const QColor p = icon.pixelColor(x, y);
            // Saturation separates the coloured fill from the track behind it, which must not be
            // counted.
            if (p.alpha() > 230 && p.saturation() > 100) ++count;
        }
        return count;
    };
    EXPECT_EQ(filled(1), 0);  // unknown GPU: track only
    // 50 against 10 is a ratio of five; asking for three leaves room for rounding to pixel rows.
    EXPECT_GT(filled(2), filled(0) * 3);
    EXPECT_GT(filled(3), filled(2));
    // The 95 % bar is red.
    const QColor top = icon.pixelColor(static_cast<int>(icon.width() * 0.85), icon.height() / 2);
    // The sample lies at x = 74 of 88, the centre of the last bar, and at half height, which a 95
    // % fill covers.
    EXPECT_GT(top.red(), 200);
    EXPECT_LT(top.green(), 120);
}

}  // namespace
}  // namespace zorvik

namespace zorvik {
namespace {

TEST(TitleRenderer, LoadBarsChangeOnlyWithWhatTheIconShows) {
    using Loads = std::array<std::optional<double>, 4>;
    struct Case {
        const char* name;
        Loads a, b;
        bool same;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each pair changes one thing that could alter the icon. 40 to 41 stays on the same level
    // while 40 to 47 does not, and 89.9 to 90 keeps the level but changes the colour, so equality
    // has to cover both.
    const std::vector<Case> cases = {
        {"less than a pixel row", {40.0, 10.0, 50.0, 63.0}, {41.0, 11.0, 51.0, 62.0}, true},
        {"a pixel row", {40.0, 10.0, 50.0, 63.0}, {47.0, 10.0, 50.0, 63.0}, false},
        {"orange from 75", {74.9, 0.0, 0.0, 0.0}, {75.0, 0.0, 0.0, 0.0}, false},
        {"red from 90 in the same row", {89.9, 0.0, 0.0, 0.0}, {90.0, 0.0, 0.0, 0.0}, false},
        {"idle keeps a sliver", {0.0, 0.0, 0.0, 0.0}, {2.0, 0.0, 0.0, 0.0}, true},
        {"not a number reads as idle", {nan, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, true},
        {"above 100 is full", {100.0, 0.0, 0.0, 0.0}, {250.0, 0.0, 0.0, 0.0}, true},
        {"an unknown GPU is no bar", {0.0, std::nullopt, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadBars(c.a) == loadBars(c.b), c.same);
        // Equal bars are equal pixels, at every size the hosts ask for.
        for (int side : {22, 44}) {
            // Checked in both directions: equal bars must give identical images and different bars
            // different ones. Only then can comparing loadBars stand in for comparing rendered
            // icons.
            EXPECT_EQ(renderLoadIcon(c.a, side, 1.0) == renderLoadIcon(c.b, side, 1.0), c.same);
        }
    }
    // Levels start at 1, not 0, so a known but idle load stays distinct from an unknown one, which
    // has no bar at all.
    EXPECT_EQ(loadBars({0.0, 0.0, 0.0, 0.0})[0]->level, 1);
    EXPECT_EQ(loadBars({100.0, 0.0, 0.0, 0.0})[0]->level, LoadBar::levels);
}

}  // namespace
}  // namespace zorvik
