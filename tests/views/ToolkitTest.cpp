/*
 * Exercises the toolkit's symbols, fonts, colours, shapes and small widgets directly. Symbol tests
 * paint into transparent images and judge the result by its pixels, while the font, colour and
 * path tests compare measured values. Interaction is checked by sending events, clicks or
 * accessibility actions and recording the callbacks they cause.
 */
#include "views/Toolkit.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QTest>
#include <QUrl>

namespace zorvik::tk {

// Takes the links the application opens, instead of the desktop.
class UrlCatcher final : public QObject {
    Q_OBJECT
  public:
    QStringList opened;
  public slots:
    // QDesktopServices calls this slot by its name, given as the string "open", through Qt's
    // meta-object system. Renaming it breaks the link test at run time rather than at compile
    // time, and the class needs Q_OBJECT and the .moc include at the end.
    void open(const QUrl& url) { opened << url.toString(); }
};

namespace {

struct Coverage {
    int inked = 0;        // pixels with any alpha
    // Partly transparent edge pixels are left out, because premultiplied storage rounds their
    // colour and they could differ slightly from the tint.
    int wrongColour = 0;  // opaque pixels whose colour is not the tint
};

// Draws one symbol on a clear square and scans every pixel. inkBounds, if given, receives the
// smallest rectangle around all inked pixels, or an empty one if nothing was drawn.
Coverage drawAndCount(std::string_view name, const QColor& colour, int side = 64,
                      QRectF* inkBounds = nullptr) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is read below.
        QPainter painter(&image);
        drawSymbol(painter, name, QRectF(0, 0, side, side), colour);
    }
    Coverage coverage;
    QRectF bounds;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() == 0) continue;
            ++coverage.inked;
            // Each pixel counts as a 1 by 1 square, so ink at (10, 12) and (53, 40) alone gives
            // bounds 44 wide and 29 high.
            bounds |= QRectF(x, y, 1, 1);
            if (pixel.alpha() == 255 && pixel.rgb() != colour.rgb()) ++coverage.wrongColour;
        }
    }
    if (inkBounds) *inkBounds = bounds;
    return coverage;
}

TEST(ToolkitSymbols, EveryNamedSymbolDrawsInItsTintInsideItsBox) {
    // Adding or removing a symbol means changing this count too.
    ASSERT_EQ(symbolNames().size(), 10u);
    for (auto name : symbolNames()) {
        SCOPED_TRACE(std::string(name));
        QRectF bounds;
        const Coverage coverage = drawAndCount(name, QColor(200, 30, 40), 64, &bounds);
        // A real glyph: clearly more than a dot, clearly less than a filled square.
        EXPECT_GT(coverage.inked, 64 * 64 / 20);
        // For the 4096 pixels of the image, the integer limits are more than 204 and fewer than
        // 3686 inked pixels.
        EXPECT_LT(coverage.inked, 64 * 64 * 9 / 10);
        EXPECT_EQ(coverage.wrongColour, 0);
        // It uses most of its box in at least one direction.
        EXPECT_GE(std::max(bounds.width(), bounds.height()), 48);
    }
}

TEST(ToolkitSymbols, UnknownNameDrawsNothingAndSaysSo) {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    EXPECT_FALSE(drawSymbol(painter, "cloud.rain", QRectF(0, 0, 16, 16), Qt::black));
    // Finishes painting before the pixels are inspected.
    painter.end();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(image.pixelColor(x, y).alpha(), 0);
    EXPECT_FALSE(hasSymbol("cloud.rain"));
    EXPECT_TRUE(symbolPixmap("cloud.rain", 16, Qt::black).isNull());
}

TEST(ToolkitSymbols, FilledSymbolsCutTheirMarkOut) {
    // The centre of the cross of xmark.circle.fill is transparent; the plain circle is not.
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    drawSymbol(painter, "xmark.circle.fill", QRectF(0, 0, 64, 64), Qt::black);
    painter.end();
    EXPECT_EQ(image.pixelColor(32, 32).alpha(), 0);   // the cross
    EXPECT_EQ(image.pixelColor(32, 8).alpha(), 255);  // the disc above it
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0);     // outside the disc
}

TEST(ToolkitSymbols, PixmapIsSharpAtTheDeviceRatio) {
    const QPixmap pixmap = symbolPixmap("gearshape", 11, Qt::black, 2.0);
    ASSERT_FALSE(pixmap.isNull());
    // The size passed in is logical: 11 at a ratio of 2 makes 22 real pixels.
    EXPECT_EQ(pixmap.width(), 22);
    EXPECT_DOUBLE_EQ(pixmap.devicePixelRatio(), 2.0);
}

TEST(ToolkitFonts, SizesAreLogicalPixelsWithFractionsAndWeights) {
    struct Case {
        double size;
        Weight weight;
        QFont::Weight expected;
    };
    const Case cases[] = {{9, Weight::semibold, QFont::DemiBold},
                          {12.5, Weight::semibold, QFont::DemiBold},
                          {10.5, Weight::regular, QFont::Normal},
                          {13, Weight::medium, QFont::Medium},
                          {24, Weight::bold, QFont::Bold}};
    for (const auto& c : cases) {
        const QFont f = font(c.size, c.weight);
        EXPECT_NEAR(fontSize(f), c.size, 1e-9) << c.size;
        EXPECT_EQ(f.weight(), c.expected) << c.size;
    }
    // A bigger size really draws bigger.
    EXPECT_GT(QFontMetricsF(font(24)).height(), QFontMetricsF(font(12)).height() * 1.6);
}

TEST(ToolkitFonts, TabularDigitsGiveEveryDigitTheSameAdvance) {
    const QFont tabular = font(11, Weight::semibold, Design::standard, true);
    ASSERT_TRUE(hasTabularDigits(tabular));
    EXPECT_FALSE(hasTabularDigits(font(11, Weight::semibold)));
    // The compared strings all have three digits and one percent sign, so any difference in width
    // could come only from the digits.
    const double ones = textWidth(tabular, "111%");
    EXPECT_DOUBLE_EQ(ones, textWidth(tabular, "888%"));
    EXPECT_DOUBLE_EQ(ones, textWidth(tabular, "404%"));
    // drawText advances by what textWidth measures.
    QImage image(200, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The returned value is the advance alone, without the starting x of 2.
    EXPECT_NEAR(drawText(painter, QPointF(2, 30), "111%", tabular), ones, 1e-6);
}

TEST(ToolkitColours, LabelLevelsFadeInOrderOnLightAndDark) {
    QPalette light;
    light.setColor(QPalette::Window, QColor(236, 236, 236));
    light.setColor(QPalette::WindowText, Qt::black);
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, Qt::white);
    EXPECT_FALSE(isDark(light));
    EXPECT_TRUE(isDark(dark));
    for (const QPalette* palette : {&light, &dark}) {
        const QColor p = label(Level::primary, *palette), s = label(Level::secondary, *palette),
                     t = label(Level::tertiary, *palette), q = label(Level::quaternary, *palette);
        EXPECT_GT(p.alphaF(), s.alphaF());
        EXPECT_GT(s.alphaF(), t.alphaF());
        EXPECT_GT(t.alphaF(), q.alphaF());
        // rgb() ignores transparency, so this compares the base colour only; the checks above
        // cover the fading.
        EXPECT_EQ(p.rgb(), palette->color(QPalette::WindowText).rgb());
    }
    EXPECT_NE(system(Tint::red, true), system(Tint::red, false));
    EXPECT_GT(system(Tint::orange, false).red(), system(Tint::orange, false).blue());
}

TEST(ToolkitShapes, CapsuleAndRoundedRectKeepCornersClear) {
    const QRectF rect(0, 0, 100, 20);
    const QPainterPath capsule = capsulePath(rect);
    EXPECT_TRUE(capsule.contains(QPointF(50, 10)));
    EXPECT_TRUE(capsule.contains(QPointF(3, 10)));
    // The left end is a half circle of radius 10 centred on (10, 10). The point (3, 10) is 7 away
    // and inside, while (1, 1) is about 12.7 away and outside.
    EXPECT_FALSE(capsule.contains(QPointF(1, 1)));
    const QPainterPath rounded = roundedRectPath(QRectF(0, 0, 80, 60), 10);
    EXPECT_TRUE(rounded.contains(QPointF(40, 1)));
    EXPECT_FALSE(rounded.contains(QPointF(1, 1)));
    EXPECT_FALSE(rounded.contains(QPointF(79, 59)));
    EXPECT_NEAR(rounded.boundingRect().width(), 80, 1e-9);
    // A radius larger than the shape allows degrades to a capsule-like shape, never a spike.
    EXPECT_TRUE(roundedRectPath(QRectF(0, 0, 40, 10), 50).contains(QPointF(20, 5)));
}

TEST(ToolkitInteraction, HoverReportsEnterAndLeaveOnce) {
    QWidget widget;
    std::vector<bool> seen;
    onHover(&widget, [&seen](bool inside) { seen.push_back(inside); });
    QEvent enter(QEvent::Enter), leave(QEvent::Leave);
    QApplication::sendEvent(&widget, &enter);
    QApplication::sendEvent(&widget, &enter);
    QApplication::sendEvent(&widget, &leave);
    // Three events give two reports, because a second enter without a leave in between must not be
    // passed on.
    EXPECT_EQ(seen, (std::vector<bool>{true, false}));
}

TEST(ToolkitWidgets, SymbolButtonHitsOnlyItsCircle) {
    SymbolButton button("gearshape", 11, 22);
    int clicks = 0;
    QObject::connect(&button, &QAbstractButton::clicked, [&clicks] { ++clicks; });
    EXPECT_EQ(button.size(), QSize(22, 22));
    // click() triggers the button without a position, so it skips the hit test that the mouse
    // clicks below go through.
    button.click();
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(11, 11));
    EXPECT_EQ(clicks, 2);
    // The circle has radius 11 around (11, 11), and this corner point is about 14.1 from that
    // centre.
    QTest::mouseClick(&button, Qt::LeftButton, {}, QPoint(1, 1));  // outside the circle
    EXPECT_EQ(clicks, 2);
}

// A link offers screen readers the press a click would be, and it opens its destination.
TEST(Link, ScreenReadersPressIt) {
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    QLabel* link = makeLink(QStringLiteral("zorvik.example"),
                            QStringLiteral("https://zorvik.example"), font(10));
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(link);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Link);
    QAccessibleActionInterface* actions = accessible->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    // Removes the handler before catcher goes out of scope, so later https links are not sent to
    // it.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    EXPECT_EQ(catcher.opened, QStringList{QStringLiteral("https://zorvik.example")});
    // The link was made without a parent widget, so nothing else deletes it.
    delete link;
}

}  // namespace
}  // namespace zorvik::tk

#include "ToolkitTest.moc"
