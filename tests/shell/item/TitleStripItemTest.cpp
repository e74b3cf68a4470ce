#include "shell/item/TitleStripItem.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>

namespace zorvik {
namespace {

// A screen reader reaches the strip as a focusable button: its press opens the panel as a
// click does, its menu action the menu, both with the strip's place.
TEST(TitleStripItem, ScreenReadersFocusAndPressIt) {
    TitleStripItem item;
    QAccessibleInterface* strip = QAccessible::queryAccessibleInterface(&item.window());
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->role(), QAccessible::Button);
    EXPECT_TRUE(strip->state().focusable);
    QAccessibleActionInterface* actions = strip->actionInterface();
    ASSERT_NE(actions, nullptr);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));

    QSignalSpy clicks(&item, &StatusItem::clicked);
    actions->doAction(QAccessibleActionInterface::pressAction());
    actions->doAction(QAccessibleActionInterface::showMenuAction());
    ASSERT_EQ(clicks.size(), 2);
    EXPECT_EQ(clicks[0][0].toRect(), item.window().frameGeometry());
    EXPECT_EQ(clicks[0][1].value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(clicks[1][1].value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(item.knownGeometry(), item.window().frameGeometry());
}

// The paint events a widget receives.
class PaintCount final : public QObject {
  public:
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++count;
        return false;
    }
};

// Delivers what is posted, the repaints among it.
void deliverPosted() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

TEST(TitleStripItem, DrawsOnlyWhenItsTitleChanged) {
    TitleStripWindow window;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    deliverPosted();
    PaintCount paints;
    window.installEventFilter(&paints);
    const StatusTitle title = makeStatusTitle(50, std::nullopt, 40, 60);
    window.setTitle(title);
    deliverPosted();
    const int drawn = paints.count;
    EXPECT_GT(drawn, 0);
    window.setTitle(title);  // the same figures again
    deliverPosted();
    EXPECT_EQ(paints.count, drawn);
    window.setTitle(makeStatusTitle(51, std::nullopt, 40, 60));
    deliverPosted();
    EXPECT_GT(paints.count, drawn);
}

}  // namespace
}  // namespace zorvik
