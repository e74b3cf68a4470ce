// The panel on a 1280 × 800 screen at 2× scaling (640 × 400 logical pixels). These tests run
// on their own offscreen screen of that size (see tests/CMakeLists.txt).
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>

#include "shell/panel/Placement.h"
#include "shell/panel/Popover.h"
#include "store/ManualRunLoop.h"
#include "support/FakeHost.h"
#include "views/PanelView.h"
#include "views/ProcessListView.h"

namespace zorvik {
namespace {

TEST(ShortScreen, TheWholePanelIsOnTheScreenAndTheListGivesUpHeight) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_EQ(screen->geometry(), QRect(0, 0, 640, 400)) << "runs on its own short screen";
    ASSERT_EQ(screen->devicePixelRatio(), 2.0);

    testing::FakeHost host;
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    Popover popover;
    auto* panel = new PanelView(store, {});
    popover.setContent(panel);

    // The title strip at the top right, and no position known at all.
    for (const QRect anchor : {QRect(540, 4, 96, 24), QRect()}) {
        SCOPED_TRACE(anchor.isEmpty() ? "no position" : "under the strip");
        popover.showAttached(anchor);
        const QRect placed = popover.geometry();
        EXPECT_TRUE(screen->availableGeometry().contains(placed));
        EXPECT_FALSE(placed.intersects(anchor));
        EXPECT_LT(placed.height(), Popover::panelHeight);

        // Every part of the panel is inside the window: the footer's button at the bottom
        // too; the list took the cut, and still shows a few rows.
        EXPECT_EQ(panel->geometry(), popover.rect());
        const auto* monitor = panel->findChild<QAbstractButton*>(QStringLiteral("monitorButton"));
        ASSERT_NE(monitor, nullptr);
        const QRect footer(monitor->mapTo(&popover, QPoint(0, 0)), monitor->size());
        EXPECT_TRUE(popover.rect().contains(footer));
        const int list = panel->processList()->listAreaHeight();
        EXPECT_LT(list, ProcessListView::listHeight);
        EXPECT_GE(list, ProcessListView::minimumListHeight());
        popover.close();
    }
}

}  // namespace
}  // namespace zorvik
