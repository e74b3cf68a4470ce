#include "shell/app/AppDelegate.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <chrono>
#include <ostream>

#include "shell/item/Menus.h"
#include "shell/item/TitleStripItem.h"
#include "shell/panel/Placement.h"
#include "store/ManualRunLoop.h"
#include "support/FakeHost.h"
#include "views/AboutView.h"
#include "views/SettingsView.h"

namespace zorvik {
namespace {

using namespace std::chrono_literals;

// A status item that records what the delegate shows on it.
class RecordingStatusItem final : public StatusItem {
  public:
    Kind kind() const override { return Kind::titleStrip; }
    void setTitle(const StatusTitle& title) override { titles.push_back(title); }
    void setPanelOpen(bool open) override { panelOpen.push_back(open); }
    std::vector<StatusTitle> titles;
    std::vector<bool> panelOpen;  // what the item was told, in order
};

class AppDelegateTest : public ::testing::Test {
  protected:
    // The item: a strip near the top of the (offscreen) screen.
    static constexpr QRect itemRect{300, 0, 200, 16};

    void SetUp() override {
        // Settings windows read the login item: keep it inside the test's own directory.
        ASSERT_TRUE(config_.isValid());
        qputenv("XDG_CONFIG_HOME", config_.path().toUtf8());
        host_.ticks = std::vector<platform::ProcessorTicks>{{100, 50, 800, 50}};
        delegate_ = std::make_unique<AppDelegate>(
            host_, loop_, [this] { return now_; }, [this] { ++quits_; });
        auto item = std::make_unique<RecordingStatusItem>();
        item_ = item.get();
        delegate_->applicationDidFinishLaunching(std::move(item));
    }
    void TearDown() override {
        // A scan still in flight keeps the store (and its use of the host and the loop)
        // alive until its result is handed back: wait for that hand-back itself, however
        // slowly a busy machine runs the worker, before the host and the loop go. The bound
        // only keeps a broken scan from hanging the run.
        std::weak_ptr<MonitorStore> store = delegate_->store().weak_from_this();
        delegate_.reset();
        EXPECT_TRUE(loop_.runUntil([&] { return store.expired(); }, 50s))
            << "the process scan never handed the store back";
        qunsetenv("XDG_CONFIG_HOME");
    }

    void leftClick(Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        emit item_->clicked(itemRect, Qt::LeftButton, modifiers);
    }

    QTemporaryDir config_;
    testing::FakeHost host_;
    ManualRunLoop loop_;
    double now_ = 1000.0;
    int quits_ = 0;
    std::unique_ptr<AppDelegate> delegate_;
    RecordingStatusItem* item_ = nullptr;
};

TEST_F(AppDelegateTest, LaunchStartsTheStoreAndShowsTheTitleAtOnce) {
    EXPECT_EQ(delegate_->store().tickCount(), 1);
    // onStatusChange from the first tick, then the explicit update after start.
    ASSERT_EQ(item_->titles.size(), 2u);
    EXPECT_EQ(item_->titles.back().runs.size(), 11u);
    EXPECT_EQ(item_->titles.back().plain.rfind("CPU ", 0), 0u);
    loop_.advance(1s);
    EXPECT_EQ(item_->titles.size(), 3u);  // every tick rebuilds the title
    // The panel is installed in a popover of 400 × 580.
    ASSERT_NE(delegate_->popover().content(), nullptr);
    EXPECT_EQ(delegate_->popover().size(), QSize(400, 580));
    EXPECT_TRUE(delegate_->popover().windowFlags().testFlag(Qt::Popup));
}

TEST_F(AppDelegateTest, ClicksAreClassifiedByButtonAndControl) {
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        ClickAction expected;
    };
    const Case cases[] = {
        {Qt::RightButton, Qt::NoModifier, ClickAction::contextMenu},
        {Qt::LeftButton, Qt::ControlModifier, ClickAction::contextMenu},
        {Qt::RightButton, Qt::ShiftModifier, ClickAction::contextMenu},
        {Qt::LeftButton, Qt::NoModifier, ClickAction::togglePopover},
        {Qt::LeftButton, Qt::ShiftModifier | Qt::AltModifier, ClickAction::togglePopover},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(classifyClick(c.button, c.modifiers), c.expected)
            << c.button << " " << c.modifiers.toInt();
    }
}

TEST_F(AppDelegateTest, RightClickAndControlClickOpenTheContextMenuNotThePopover) {
    for (bool viaControl : {false, true}) {
        if (viaControl) {
            leftClick(Qt::ControlModifier);
        } else {
            emit item_->clicked(itemRect, Qt::RightButton, Qt::NoModifier);
        }
        QMenu* menu = delegate_->contextMenu();
        ASSERT_NE(menu, nullptr);
        EXPECT_TRUE(menu->isVisible());
        EXPECT_FALSE(delegate_->popover().isShown());
        const auto actions = menu->actions();
        ASSERT_EQ(actions.size(), 4);
        EXPECT_EQ(actions[0]->text(), QStringLiteral("Настройки…"));
        EXPECT_EQ(actions[1]->text(), QStringLiteral("О Zorvik"));
        EXPECT_TRUE(actions[2]->isSeparator());
        EXPECT_EQ(actions[3]->text(), QStringLiteral("Выход"));
        EXPECT_EQ(actions[3]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
        EXPECT_TRUE(actions[0]->shortcut().isEmpty());
        menu->close();
    }
}

TEST_F(AppDelegateTest, TheItemKnowsWhileThePanelIsOpen) {
    // (so that it shows no tooltip over it)
    EXPECT_EQ(item_->panelOpen, std::vector<bool>{false});  // told when installed
    leftClick();
    ASSERT_TRUE(delegate_->popover().isShown());
    EXPECT_EQ(item_->panelOpen, (std::vector<bool>{false, true}));
    leftClick();
    ASSERT_FALSE(delegate_->popover().isShown());
    EXPECT_EQ(item_->panelOpen, (std::vector<bool>{false, true, false}));

    // An item installed while the panel is open is told so at once.
    now_ += 10;
    leftClick();
    ASSERT_TRUE(delegate_->popover().isShown());
    auto next = std::make_unique<RecordingStatusItem>();
    RecordingStatusItem* second = next.get();
    delegate_->setStatusItem(std::move(next));
    item_ = second;
    EXPECT_EQ(second->panelOpen, std::vector<bool>{true});
    delegate_->popover().close();
    EXPECT_EQ(second->panelOpen, (std::vector<bool>{true, false}));
}

TEST_F(AppDelegateTest, ThePanelOpensUnderTheItemAndTheMenuUnderItsLeftEdge) {
    leftClick();
    const QRect panel = delegate_->popover().geometry();
    EXPECT_FALSE(panel.intersects(itemRect));
    EXPECT_EQ(panel.top(), itemRect.bottom() + 1 + attachedGap);
    EXPECT_EQ(panel.center().x(), itemRect.center().x());
    leftClick();
    ASSERT_FALSE(delegate_->popover().isShown());

    emit item_->clicked(itemRect, Qt::RightButton, Qt::NoModifier);
    ASSERT_NE(delegate_->contextMenu(), nullptr);
    EXPECT_EQ(delegate_->contextMenu()->pos(),
              QPoint(itemRect.left(), itemRect.bottom() + 1 + attachedGap));
    delegate_->contextMenu()->close();
}

// Opened without a click (a second start, whose request carries no place): beside the item
// all the same, never over it.
TEST_F(AppDelegateTest, APanelOpenedWithoutAClickOpensBesideTheStrip) {
    delegate_->setStatusItem(std::make_unique<TitleStripItem>());
    auto* strip = static_cast<TitleStripItem*>(delegate_->statusItem());
    QCoreApplication::processEvents();
    const QRect stripRect = strip->window().frameGeometry();
    ASSERT_FALSE(stripRect.isEmpty());
    delegate_->togglePopover(QRect());
    ASSERT_TRUE(delegate_->popover().isShown());
    const QRect panel = delegate_->popover().geometry();
    EXPECT_FALSE(panel.intersects(stripRect));
    EXPECT_GT(panel.top(), stripRect.bottom());
    delegate_->popover().close();
}

// With an item that knows no place of its own, the place of its last click.
TEST_F(AppDelegateTest, APanelOpenedWithoutAClickOpensWhereTheItemWasClicked) {
    leftClick();
    leftClick();
    now_ += 1;
    delegate_->togglePopover(QRect());
    ASSERT_TRUE(delegate_->popover().isShown());
    EXPECT_FALSE(delegate_->popover().geometry().intersects(itemRect));
    EXPECT_EQ(delegate_->popover().geometry().top(), itemRect.bottom() + 1 + attachedGap);
    delegate_->popover().close();
}

TEST_F(AppDelegateTest, ContextMenuQuitTerminates) {
    emit item_->clicked(itemRect, Qt::RightButton, Qt::NoModifier);
    ASSERT_NE(delegate_->contextMenu(), nullptr);
    delegate_->contextMenu()->actions()[3]->trigger();
    EXPECT_EQ(quits_, 1);
}

TEST_F(AppDelegateTest, OpeningAndClosingDriveTheProcessRefresh) {
    const std::size_t idle = loop_.pendingCount();  // the one-second tick
    leftClick();
    ASSERT_TRUE(delegate_->popover().isShown());
    EXPECT_EQ(QApplication::activePopupWidget(), &delegate_->popover());  // takes the keys
    EXPECT_EQ(loop_.pendingCount(), idle + 1);  // the two-second process timer runs
    now_ += 5;
    leftClick();  // a click while shown closes it
    EXPECT_FALSE(delegate_->popover().isShown());
    EXPECT_DOUBLE_EQ(delegate_->lastCloseTime(), 1005.0);
    EXPECT_EQ(loop_.pendingCount(), idle);  // and stops the process timer
}

// The re-open guard: a click shortly after any close does nothing; exactly 0.25 s opens.
struct GuardCase {
    bool closedByPlatform;
    double delay;
    bool opens;
};

// Printed into the registered test names: without it they would show the record's raw
// bytes, padding included, and change from build to build.
void PrintTo(const GuardCase& c, std::ostream* out) {
    *out << (c.closedByPlatform ? "closed outside" : "closed by a click") << ", clicked " << c.delay
         << " s later, " << (c.opens ? "opens" : "stays closed");
}

class ReopenGuardTest : public AppDelegateTest, public ::testing::WithParamInterface<GuardCase> {};

TEST_P(ReopenGuardTest, ClickAfterACloseOpensOnlyOnceTheGuardHasPassed) {
    const GuardCase c = GetParam();
    leftClick();
    ASSERT_TRUE(delegate_->popover().isShown());
    now_ += 3;
    if (c.closedByPlatform) {
        delegate_->popover().close();  // a click outside, Escape, …
    } else {
        leftClick();
    }
    ASSERT_FALSE(delegate_->popover().isShown());
    EXPECT_DOUBLE_EQ(delegate_->lastCloseTime(), now_);
    now_ += c.delay;
    leftClick();
    EXPECT_EQ(delegate_->popover().isShown(), c.opens);
}

INSTANTIATE_TEST_SUITE_P(
    Delays, ReopenGuardTest,
    ::testing::Values(GuardCase{true, 0.1, false}, GuardCase{false, 0.1, false},
                      GuardCase{true, 0.2499, false}, GuardCase{true, 0.25, true},
                      GuardCase{true, 0.3, true}, GuardCase{false, 0.3, true}),
    [](const ::testing::TestParamInfo<GuardCase>& info) {
        return std::string(info.param.closedByPlatform ? "closedOutside" : "closedByClick") +
               "_after" + std::to_string(static_cast<int>(info.param.delay * 10000)) + "tenthMs";
    });

TEST_F(AppDelegateTest, GuardCountsFromZeroBeforeTheFirstClose) {
    // The last close time starts at 0: on the steady clock (seconds since boot) the first
    // click always opens; only a clock under 0.25 s would still be guarded.
    now_ = 0.1;
    leftClick();
    EXPECT_FALSE(delegate_->popover().isShown());
    now_ = 0.25;
    leftClick();
    EXPECT_TRUE(delegate_->popover().isShown());
}

TEST_F(AppDelegateTest, WithoutAStatusItemNothingOpens) {
    delegate_->setStatusItem(nullptr);
    delegate_->togglePopover(itemRect);
    delegate_->showContextMenu(itemRect);
    delegate_->showContextMenuAt(QPoint(10, 10));
    EXPECT_FALSE(delegate_->popover().isShown());
    EXPECT_EQ(delegate_->contextMenu(), nullptr);
}

TEST_F(AppDelegateTest, WindowsAreReusedWhileVisibleAndRebuiltAfterClosing) {
    struct Case {
        void (AppDelegate::*show)();
        QDialog* (AppDelegate::*window)() const;
        QString title;
        QSize minimum;
    };
    const Case cases[] = {
        {&AppDelegate::showSettings, &AppDelegate::settingsWindow,
         QStringLiteral("Настройки Zorvik"), QSize(430, 210)},
        {&AppDelegate::showAbout, &AppDelegate::aboutWindow, QStringLiteral("О Zorvik"),
         QSize(340, 340)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title.toStdString());
        ((*delegate_).*c.show)();
        QDialog* first = ((*delegate_).*c.window)();
        ASSERT_NE(first, nullptr);
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(first->windowTitle(), c.title);
        EXPECT_GE(first->width(), c.minimum.width());
        EXPECT_GE(first->height(), c.minimum.height());
        // Not resizable, no minimise button, a close button.
        EXPECT_EQ(first->minimumSize(), first->maximumSize());
        EXPECT_FALSE(first->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowCloseButtonHint));

        ((*delegate_).*c.show)();
        EXPECT_EQ(((*delegate_).*c.window)(), first);  // brought forward, not rebuilt

        first->close();
        ASSERT_FALSE(first->isVisible());
        ((*delegate_).*c.show)();
        QDialog* second = ((*delegate_).*c.window)();
        EXPECT_NE(second, first);
        EXPECT_TRUE(second->isVisible());
        second->close();
    }
}

TEST_F(AppDelegateTest, SettingsWindowTakesItsContentsHeightWhenLarger) {
    delegate_->showSettings();
    QDialog* window = delegate_->settingsWindow();
    ASSERT_NE(window, nullptr);
    auto* view = window->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window->width(), 430);
    EXPECT_GE(window->height(), std::max(210, view->minimumSizeHint().height()));
}

TEST_F(AppDelegateTest, SettingsWindowGrowsWithTheErrorLineSoNothingIsCut) {
    delegate_->showSettings();
    QDialog* window = delegate_->settingsWindow();
    auto* view = window->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    const int before = window->height();
    // A place where no autostart entry can be made: the change is refused.
    qputenv("XDG_CONFIG_HOME", "/proc/self");
    view->checkbox()->click();
    ASSERT_TRUE(view->errorText().has_value());
    for (int i = 0; i < 3; ++i) QCoreApplication::sendPostedEvents();  // the layout passes

    EXPECT_EQ(window->width(), 430);
    EXPECT_GT(window->height(), before);
    EXPECT_GE(window->height(), view->heightForWidth(view->width()));
    QLabel* error = view->errorLine();
    EXPECT_GE(error->height(), error->heightForWidth(error->width()));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());  // still not resizable
}

TEST_F(AppDelegateTest, AboutSettingsButtonClosesAboutAndOpensSettings) {
    delegate_->showAbout();
    QDialog* about = delegate_->aboutWindow();
    ASSERT_NE(about, nullptr);
    auto* view = about->findChild<AboutView*>();
    ASSERT_NE(view, nullptr);
    view->settingsButton()->click();
    EXPECT_FALSE(about->isVisible());
    ASSERT_NE(delegate_->settingsWindow(), nullptr);
    EXPECT_TRUE(delegate_->settingsWindow()->isVisible());
}

TEST_F(AppDelegateTest, SettingsAboutButtonKeepsSettingsOpen) {
    delegate_->showSettings();
    auto* view = delegate_->settingsWindow()->findChild<SettingsView*>();
    ASSERT_NE(view, nullptr);
    view->aboutButton()->click();
    EXPECT_TRUE(delegate_->settingsWindow()->isVisible());
    ASSERT_NE(delegate_->aboutWindow(), nullptr);
    EXPECT_TRUE(delegate_->aboutWindow()->isVisible());
}

TEST_F(AppDelegateTest, ReturnPressesTheDefaultButtonThatClosesTheWindow) {
    for (auto show : {&AppDelegate::showSettings, &AppDelegate::showAbout}) {
        ((*delegate_).*show)();
        QDialog* window = show == &AppDelegate::showSettings ? delegate_->settingsWindow()
                                                             : delegate_->aboutWindow();
        ASSERT_TRUE(window->isVisible());
        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(AppDelegateTest, MainMenuShortcutsWorkInThePopoverAndBothWindows) {
    delegate_->showSettings();
    delegate_->showAbout();
    const QList<QWidget*> windows = {&delegate_->popover(), delegate_->settingsWindow(),
                                     delegate_->aboutWindow()};
    int expectedQuits = 0;
    for (QWidget* window : windows) {
        QAction* settings = nullptr;
        QAction* quit = nullptr;
        for (QAction* action : window->actions()) {
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Comma)) settings = action;
            if (action->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_Q)) quit = action;
        }
        ASSERT_NE(settings, nullptr);
        ASSERT_NE(quit, nullptr);
        quit->trigger();
        EXPECT_EQ(quits_, ++expectedQuits);
        delegate_->settingsWindow()->close();
        settings->trigger();
        EXPECT_TRUE(delegate_->settingsWindow()->isVisible());
    }
}

TEST(MainMenu, EntriesAndShortcuts) {
    const auto entries = mainMenuEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].title, QStringLiteral("О Zorvik"));
    EXPECT_EQ(entries[0].title.at(0).unicode(), 0x041E);  // Cyrillic О
    EXPECT_EQ(entries[1].title, QStringLiteral("Настройки…"));
    EXPECT_EQ(entries[1].shortcut, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_FALSE(entries[2].command.has_value());
    EXPECT_EQ(entries[3].title, QStringLiteral("Выход"));
    EXPECT_EQ(entries[3].shortcut, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

}  // namespace
}  // namespace zorvik
