#include "shell/Popover.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>

namespace zorvik {
namespace {

TEST(PopoverPosition, UnderTheClickAndKeptOnScreen) {
    const QSize size(400, 580);
    const QRect screen(0, 0, 1280, 800);
    struct Case {
        QPoint click;
        QPoint expected;
    };
    const Case cases[] = {
        {{600, 20}, {400, 24}},    // centred under the point
        {{1270, 20}, {880, 24}},   // right edge: pushed left
        {{5, 20}, {0, 24}},        // left edge: pushed right
        {{600, 790}, {400, 206}},  // bottom panel: above the point
        {{600, 400}, {400, 220}},  // neither fits: kept inside, at the bottom
    };
    for (const auto& c : cases) {
        EXPECT_EQ(popoverPosition(c.click, size, screen), c.expected)
            << c.click.x() << "," << c.click.y();
    }
    // A second screen to the right keeps its own offsets.
    EXPECT_EQ(popoverPosition({1300, 10}, size, QRect(1280, 0, 1920, 1080)), QPoint(1280, 14));
}

TEST(Popover, IsAFramelessTransientPopupOfPanelSize) {
    Popover popover;
    EXPECT_EQ(popover.size(), QSize(400, 580));
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Popup));
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::FramelessWindowHint));
    int opened = 0, closed = 0;
    popover.onWillShow = [&] {
        EXPECT_FALSE(popover.isShown());  // told before it shows
        ++opened;
    };
    popover.onDidClose = [&] { ++closed; };
    popover.showAt(QPoint(100, 100));
    EXPECT_TRUE(popover.isShown());
    popover.hide();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(closed, 1);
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
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(&popover, &deactivate);
    EXPECT_FALSE(popover.isShown());
    EXPECT_EQ(closed, 1);

    // Attached to a point again, it is the transient popup.
    popover.showAt(QPoint(100, 100));
    EXPECT_TRUE(popover.windowFlags().testFlag(Qt::Popup));
    EXPECT_FALSE(popover.isWindow());
    QCoreApplication::sendEvent(&popover, &deactivate);  // a popup's own rules close it
    EXPECT_TRUE(popover.isShown());
    popover.hide();
    EXPECT_EQ(closed, 2);
}

}  // namespace
}  // namespace zorvik
