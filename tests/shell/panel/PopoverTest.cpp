/*
 * Checks where the panel and its menu are placed, and how the panel's window opens and closes. The
 * geometry tests pass plain rectangles and screens to attachedGeometry and edgeAttachment and
 * compare the result, without showing a window. The Popover tests show a real widget through
 * showAttached, showBeside and showAsWindow, and count its onWillShow and onDidClose callbacks.
 * One Popover is reused across ways of showing, because each showing has to undo the window mode
 * the previous one left.
 */
#include "shell/panel/Popover.h"

#include "shell/panel/EdgeWindow.h"
#include "shell/panel/Placement.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QEvent>
#include <QWindow>

namespace zorvik {
namespace {

// Two screens side by side: the primary with a 28 px panel at the top, the second (larger)
// with a 40 px panel at the bottom.
const ScreenArea primary{QRect(0, 0, 1280, 800), QRect(0, 28, 1280, 772)};
// Both screens share one coordinate space: this one begins at x = 1280, where the primary ends.
const ScreenArea second{QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1040)};
// 1280 × 800 at 2×, with a top panel.
const ScreenArea shortScreen{QRect(0, 0, 640, 400), QRect(0, 28, 640, 372)};
// Exactly as high as the panel's minimum of 300, so no room is left for the item beside it.
const ScreenArea tinyScreen{QRect(0, 0, 640, 300), QRect(0, 0, 640, 300)};

// One row of the placement table. A row with two screens and an anchor at x >= 1280 must list that
// anchor's screen last, since the loop below picks the expected screen that way.
struct PlacementCase {
    const char* what;
    QRect anchor;
    std::vector<ScreenArea> screens;
    QSize size;
    Alignment alignment;
    QRect expected;
    // Only a screen too short for the panel's minimum may put it over the item.
    bool mayCoverItem = false;
};

TEST(AttachedGeometry, BelowOrAboveTheItemNeverOverItAndOnItsScreen) {
    const QSize panel(400, 580);
    const int fewestPixels = 300;
    // A 4 px gap separates item and panel. First row: the item's centre 640 less half the width
    // gives x = 440, and 4 + 22 + 4 gives y = 30. At the right edge 1254 - 200 = 1054 is cut to
    // 1280 - 400 = 880. Above the bottom panel the gap would end at 1041, but the available area
    // ends at 1040, so y = 1040 - 580 = 460. Beside the item at y = 300, 468 px remain below: over
    // the minimum, so the panel shrinks instead of moving above. At y = 700 just 68 remain, so it
    // goes above, at 700 - 4 - 580 = 116.
    const PlacementCase cases[] = {
        {"top, centred under the item",
         {600, 4, 80, 22},
         {primary, second},
         panel,
         Alignment::centre,
         {440, 30, 400, 580}},
        {"top, right edge: pushed left",
         {1230, 2, 48, 24},
         {primary, second},
         panel,
         Alignment::centre,
         {880, 30, 400, 580}},
        {"top, left edge: pushed right",
         {0, 2, 40, 24},
         {primary, second},
         panel,
         Alignment::centre,
         {0, 30, 400, 580}},
        {"bottom of the second screen: above the item",
         {2000, 1045, 60, 30},
         {primary, second},
         panel,
         Alignment::centre,
         {1830, 460, 400, 580}},
        {"second screen, top right corner",
         {3150, 5, 40, 20},
         {primary, second},
         panel,
         Alignment::centre,
         {2800, 29, 400, 580}},
        {"side panel, room below too short: shorter, still below",
         {0, 300, 28, 28},
         {primary, second},
         panel,
         Alignment::centre,
         {0, 332, 400, 468}},
        {"side panel low on the screen: above",
         {0, 700, 28, 28},
         {primary, second},
         panel,
         Alignment::centre,
         {0, 116, 400, 580}},
        {"no position known: top right of the primary screen",
         {},
         {second, primary},
         panel,
         Alignment::centre,
         {2796, 4, 400, 580}},
        {"short screen: the panel gives up height",
         {560, 4, 76, 22},
         {shortScreen},
         panel,
         Alignment::centre,
         {240, 30, 400, 370}},
        {"too short even for the minimum: on screen, over the item",
         {300, 2, 40, 20},
         {tinyScreen},
         panel,
         Alignment::centre,
         {120, 0, 400, 300},
         true},
        {"menu under the item's left edge",
         {900, 4, 200, 24},
         {primary, second},
         {150, 90},
         Alignment::leading,
         {900, 32, 150, 90}},
        {"menu at the right edge",
         {1200, 4, 76, 22},
         {primary, second},
         {150, 90},
         Alignment::leading,
         {1130, 30, 150, 90}},
        {"menu over an item at the bottom",
         {1500, 1045, 60, 30},
         {primary, second},
         {150, 90},
         Alignment::leading,
         {1500, 950, 150, 90}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The panel may shrink to 300 px; a menu passes its own height as the minimum, so it must
        // keep its full size.
        const int fewest = c.size == panel ? fewestPixels : c.size.height();
        const QRect placed = attachedGeometry(c.anchor, c.size, fewest, c.screens, c.alignment);
        EXPECT_EQ(placed, c.expected);
        // With no anchor the expected screen is the first in the list, whichever that is: in the
        // "no position" row it is the second screen, so x = 3200 - 400 - 4 = 2796.
        const ScreenArea& home =
            c.anchor.isEmpty() || c.anchor.left() < 1280 ? c.screens.front() : c.screens.back();
        EXPECT_TRUE(home.available.contains(placed)) << "off its screen";
        if (!c.mayCoverItem) {
            EXPECT_FALSE(placed.intersects(c.anchor)) << "covers the item";
        }
        // The minimum gives way to the screen's own available height where that is smaller.
        EXPECT_GE(placed.height(), std::min(fewest, home.available.height()));
    }
}

TEST(AttachedGeometry, WithoutScreensStaysAtTheOrigin) {
    // An empty screen list must not be indexed; the size asked for comes back unchanged.
    EXPECT_EQ(attachedGeometry({10, 10, 20, 20}, {400, 580}, 300, {}), QRect(0, 0, 400, 580));
}

TEST(EdgeAttachment, TheItemsScreenAndEdgeAndItsAttachedPlaceFromThem) {
    // As the Wayland plugin has them: no screen tells the part its panels take.
    const ScreenArea left{QRect(0, 0, 1280, 800), QRect(0, 0, 1280, 800)};
    const ScreenArea right{QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1080)};
    const QSize panel(400, 580);
    struct Case {
        const char* what;
        QRect anchor;
        std::vector<ScreenArea> screens;
        EdgeAttachment expected;
    };
    // Expected values are the screen's index in the list, whether the bottom edge is used, the
    // distance from that edge, and the distance from that screen's left side. First row: 800 - 752
    // + 4 = 52 from the bottom, and 300 - 200 = 100 from the left. On the second screen the centre
    // 2050 becomes 770 once its origin 1280 is taken off, so left is 570. The index follows the
    // list's order: with the second screen listed first, the same screen is 0. With no place
    // known, left is 1280 - 400 - 4 = 876.
    const Case cases[] = {
        {"a widget in a bottom panel, centred over it",
         {240, 752, 120, 36},
         {left, right},
         {0, true, 52, 100}},
        {"near the screen's right edge, kept on it",
         {1200, 752, 70, 36},
         {left, right},
         {0, true, 52, 880}},
        {"near its left edge, kept on it", {10, 752, 70, 36}, {left, right}, {0, true, 52, 0}},
        {"a top panel on the second screen",
         {2000, 0, 100, 30},
         {left, right},
         {1, false, 34, 570}},
        {"the second screen listed first",
         {2000, 1040, 100, 40},
         {right, left},
         {0, true, 44, 570}},
        {"no place known: the first screen's top", {}, {left, right}, {0, false, 4, 876}},
        {"no screens", {240, 752, 120, 36}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EdgeAttachment place = edgeAttachment(c.anchor, panel, c.screens);
        EXPECT_EQ(place.screen, c.expected.screen);
        EXPECT_EQ(place.bottom, c.expected.bottom);
        EXPECT_EQ(place.edge, c.expected.edge);
        EXPECT_EQ(place.left, c.expected.left);
    }
}

TEST(EdgeAttachment, OffTheWaylandPluginNoLayerShellIsOffered) {
    // (The unit tests run on the offscreen plugin.)
    EXPECT_FALSE(layerShellOffered());
    QWindow window;
    // The refusal comes back as false, not as a failure, for a plain window and an otherwise valid
    // place.
    EXPECT_FALSE(placeOnEdge(window, {0, true, 52, 100}, nullptr));
}

TEST(Popover, IsAFramelessTransientPopupOfPanelSize) {
    Popover popover;
    EXPECT_EQ(popover.size(), QSize(400, 580));
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::FramelessWindowHint));
    int opened = 0, closed = 0;
    popover.onWillShow = [&] {
        // Runs inside showAttached, so the callback has to come before the widget is shown.
        EXPECT_FALSE(popover.isShown());  // told before it shows
        ++opened;
    };
    popover.onDidClose = [&] { ++closed; };
    popover.showAttached(QRect(100, 100, 20, 20));
    EXPECT_TRUE(popover.isShown());
    // Hiding is enough to report the close; no close() is needed.
    popover.hide();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
}

// Screen readers find the panel as a window named "Zorvik", opened however it was.
TEST(Popover, ScreenReadersFindAWindowNamedZorvik) {
    // Queried before the first showing, so role and name must not depend on how the panel is
    // opened. The role is asked again once it is attached.
    Popover popover;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&popover);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    EXPECT_EQ(window->text(QAccessible::Name), "Zorvik");
    popover.showAttached(QRect(300, 0, 200, 16));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&popover)->role(), QAccessible::Window);
    popover.close();
}

TEST(Popover, BesideAnItemWithoutTheLayerShellItIsTheOrdinaryWindow) {
    Popover popover;
    int willShow = 0;
    popover.onWillShow = [&] { ++willShow; };
    for (const QRect anchor : {QRect(240, 752, 120, 36), QRect()}) {
        // Puts the popover into its popup mode first, so that showBeside has to switch it back to
        // an ordinary window on both rounds.
        popover.showAttached(QRect(100, 100, 24, 24));
        popover.hide();
        popover.showBeside(anchor);
        EXPECT_TRUE(popover.isShown());
        EXPECT_TRUE(popover.isWindow());
        EXPECT_EQ(popover.size(), QSize(400, 580));
        popover.hide();
    }
    // Two anchors, each with one attached showing and one beside the item. Switching modes must
    // not report a further showing.
    EXPECT_EQ(willShow, 4);  // once for each showing
}

TEST(Popover, AsAWindowItClosesWhenItStopsBeingActive) {
    Popover popover;
    int closed = 0;
    popover.onDidClose = [&] { ++closed; };
    popover.showAsWindow();
    EXPECT_TRUE(popover.isShown());
    EXPECT_TRUE(popover.isWindow());
    EXPECT_FALSE(popover.windowFlags().testFlag(Qt::Popup));
    EXPECT_EQ(popover.windowTitle(), QStringLiteral("Zorvik"));
    EXPECT_EQ(popover.size(), QSize(400, 580));
    // Sent by hand, so no other window has to take the focus. sendEvent delivers before it
    // returns, so the next line already sees the panel hidden.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&popover, &deactivate);
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(closed, 1);

    // Attached to a point again, it is the transient popup.
    popover.showAttached(QRect(100, 100, 24, 24));
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Popup));
    // isWindow() tells the mode the popover was shown in: a popup is top-level too, yet the answer
    // here is false.
    EXPECT_FALSE(popover.isWindow());
    QCoreApplication::sendEvent(&popover, &deactivate);  // a popup's own rules close it
    EXPECT_TRUE(popover.isShown());
    popover.hide();
    // One close from the deactivation and one from this hide; the deactivation sent to the popup
    // added none.
    EXPECT_EQ(closed, 2);
}

}  // namespace
}  // namespace zorvik
