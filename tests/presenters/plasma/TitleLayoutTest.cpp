// The Plasma widget's drawing of a title, with Qt's own fonts and painter: what a new title
// costs the panel (nothing, a repaint of the title, or a new size), where the runs go, and
// which colour each is painted in.
#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

#include "TitleLayout.h"

namespace zorvik::plasma {
namespace {

using Change = TitleLayout::Change;

// The family comes from the platform's general font, so glyph widths differ between machines; the
// tests below therefore compare widths with each other and never with fixed pixel numbers.
QFont font(qreal points) {
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPointSizeF(points);
    font.setWeight(QFont::DemiBold);
    return font;
}

// Sets the fonts before any runs, so the first setRuns() already measures with them. Each call
// gives a layout with no title yet.
TitleLayout layout() {
    TitleLayout layout;
    layout.setFonts(font(10), font(8.2));
    return layout;
}

// Labels and figures alternate: runs 0, 2 and 4 are labels, runs 1, 3 and 5 are figures, and the
// tests address them by these indices. Each parameter changes one aspect of the title (first
// figure, colour of the second, first label), so a case can vary it alone.
QVector<RunMessage> title(const char* cpu, const char* gpuRole = "orange",
                          const char* cpuLabel = "CPU ") {
    return {{QString::fromUtf8(cpuLabel), QStringLiteral("secondary")},
            {QString::fromUtf8(cpu), QStringLiteral("primary")},
            {QStringLiteral("   GPU "), QStringLiteral("secondary")},
            {QStringLiteral("80%"), QString::fromUtf8(gpuRole)},
            {QStringLiteral("   ОЗУ "), QStringLiteral("secondary")},
            {QStringLiteral("95%"), QStringLiteral("red")}};
}

TEST(PlasmaTitleLayout, ANewTitleResizesOnlyWhenItsWidthChanges) {
    struct Case {
        const char* what;
        QVector<RunMessage> next;
        Change change;
    };
    // The six usual runs stay as they are and a seventh follows, so only the number of runs
    // differs from the title it replaces.
    QVector<RunMessage> oneMore = title("5%");
    oneMore << RunMessage{QStringLiteral("   SSD "), QStringLiteral("secondary")};
    const Case cases[] = {
        {"the same title", title("5%"), Change::None},
        {"a figure of another width, in its slot", title("57%"), Change::Repaint},
        {"the widest figure, in its slot", title("100%"), Change::Repaint},
        {"a figure in another colour", title("5%", "red"), Change::Repaint},
        {"a figure wider than its slot", title("100,0%"), Change::Resize},
        {"another label", title("5%", "orange", "Процессор "), Change::Resize},
        {"one run more", oneMore, Change::Resize},
        {"no title", {}, Change::Resize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh layout for each case, so the change is always measured from the "5%" title and
        // not from what the previous case left.
        TitleLayout view = layout();
        // Going from no title to one counts as a new size. The size and the answer checked below
        // only mean something from this state, hence the ASSERT.
        ASSERT_EQ(view.setRuns(title("5%")), Change::Resize);
        const QSizeF before = view.size();
        EXPECT_EQ(view.setRuns(c.next), c.change);
        EXPECT_EQ(view.runs(), c.next);
        // Checks the answer against the real size in both directions: None and Repaint must leave
        // the size alone, and Resize must come with a different one. "57%" for "5%" keeps the size
        // because the slot is already wide enough; "100,0%" outgrows it.
        EXPECT_EQ(view.size() == before, c.change != Change::Resize) << view.size().width();
    }
}

TEST(PlasmaTitleLayout, ValuesKeepSlotsAsWideAsTheWidestValueAndRunsFollowEachOther) {
    TitleLayout view = layout();
    view.setRuns(title("5%"));
    // Run 1 holds "5%", yet its width must equal that of "80%" and "95%", and stay the same once
    // it holds "100%".
    const qreal slot = view.width(1);
    EXPECT_EQ(view.width(3), slot);
    EXPECT_EQ(view.width(5), slot);
    EXPECT_GT(slot, view.width(0) / 4);  // "100%" in the value font: more than a letter
    view.setRuns(title("100%"));
    EXPECT_EQ(view.width(1), slot);
    // Sums the widths from the left: each run must start exactly where the one before ends. Exact
    // comparison of the sums works because every width is a whole number, as the ceil check in the
    // loop demands.
    qreal x = 0;
    for (int i = 0; i < view.runs().size(); ++i) {
        EXPECT_EQ(view.x(i), x) << i;
        EXPECT_EQ(view.width(i), std::ceil(view.width(i))) << i;
        x += view.width(i);
    }
    EXPECT_EQ(view.size().width(), x);
    EXPECT_GT(view.size().height(), 0);
}

TEST(PlasmaTitleLayout, OtherFontsLayTheTitleOutAnew) {
    TitleLayout view = layout();
    view.setRuns(title("5%"));
    const QSizeF before = view.size();
    // These are newly built fonts equal to the ones in use, so the comparison has to be by value.
    // The next call changes the sizes without another setRuns(), so the layout must measure again
    // the runs it already holds.
    EXPECT_EQ(view.setFonts(font(10), font(8.2)), Change::None);
    EXPECT_EQ(view.setFonts(font(14), font(11.5)), Change::Resize);
    EXPECT_GT(view.size().width(), before.width());
    EXPECT_GT(view.size().height(), before.height());
}

// The columns of `image` holding a pixel of `colour` (a little anti-aliasing aside).
QVector<int> columnsOf(const QImage& image, QColor colour) {
    QVector<int> columns;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // The tolerance is narrow enough to keep the test's colours apart: orange (255, 149,
            // 0) and red (255, 59, 48) differ by 90 in green, and the green (0, 160, 0) is 255
            // away from both in red. The alpha bound skips the faint edge pixels of glyphs.
            if (pixel.alpha() > 200 && std::abs(pixel.red() - colour.red()) < 24 &&
                std::abs(pixel.green() - colour.green()) < 24 &&
                std::abs(pixel.blue() - colour.blue()) < 24) {
                columns << x;
                // One match is enough for a column, so each appears once and in ascending order;
                // first() and last() are then the edges of what was painted.
                break;
            }
        }
    }
    return columns;
}

TEST(PlasmaTitleLayout, EachRunIsPaintedAtItsPlaceInTheColourOfItsRole) {
    TitleLayout view = layout();
    view.setRuns(title("5%"));
    const QColor orange(0xff, 0x95, 0x00), red(0xff, 0x3b, 0x30), green(0x00, 0xa0, 0x00);
    // No colour for labels: they are not drawn.
    const QHash<QString, QColor> colours{
        {QStringLiteral("primary"), green},
        {QStringLiteral("orange"), orange},
        {QStringLiteral("red"), red}};
    QImage image(view.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Without the fill, leftovers could match a colour or fail
    // the check for empty labels at the end.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read.
        QPainter painter(&image);
        view.paint(painter, colours);
    }
    struct Case {
        const char* what;
        QColor colour;
        int run;
    };
    const Case cases[] = {{"CPU's 5% in the text colour", green, 1},
                          {"GPU's 80% in orange", orange, 3},
                          {"ОЗУ's 95% in red", red, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QVector<int> columns = columnsOf(image, c.colour);
        // Must stop here on an empty list, since first() and last() need at least one element.
        ASSERT_FALSE(columns.isEmpty());
        EXPECT_GE(columns.first(), view.x(c.run));
        EXPECT_LT(columns.last(), view.x(c.run) + view.width(c.run));
        EXPECT_GT(columns.size(), 4);
    }
    // The labels' places are empty: nothing painted without a colour.
    for (int x = 0; x < int(view.x(1)); ++x)
        for (int y = 0; y < image.height(); ++y) ASSERT_EQ(image.pixelColor(x, y).alpha(), 0);
}

}  // namespace
}  // namespace zorvik::plasma

// Qt 5's offscreen platform never frees its screen: what it leaves at exit is Qt's, not the
// title's (LeakSanitizer reads this when the tests are built with it).
extern "C" const char* __lsan_default_suppressions() {
    // One "leak:" pattern on each line, matched against the module, function or file names in a
    // leak's stack.
    return "leak:libQt5Gui.so\nleak:libQt5Core.so\nleak:libqoffscreen.so\n";
}

int main(int argc, char** argv) {
    // Has to come before the application object, whose constructor picks the platform plugin. A
    // value already set outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts need a living QGuiApplication, so it is created before the tests run and outlives
    // them.
    QGuiApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
