#include "views/PanelView.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QFile>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>

#include "store/ManualRunLoop.h"
#include "support/FakeHost.h"
#include "views/MetricTile.h"
#include "views/ProcessListView.h"
#include "views/ProcessRow.h"
#include "views/ToastView.h"
#include "views/Toolkit.h"

namespace zorvik {
namespace {

using namespace std::chrono_literals;

// Memory is fixed at 64 MiB and the start time keeps its default, so two calls with the same pid
// describe the same process. Tests about a reused pid must set startTime themselves.
ProcInfo proc(std::int32_t pid, std::string name, double cpu = 1,
              std::optional<std::string> path = std::nullopt) {
    ProcInfo p;
    p.pid = pid;
    p.name = std::move(name);
    p.cpu = cpu;
    p.path = std::move(path);
    p.memory = 64ull << 20;
    return p;
}

// Press and release go straight to the given widget, whatever lies on top of it, so this helper
// cannot show that an overlay lets clicks through. The point is rounded to whole pixels.
void click(QWidget* widget, QPointF point) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, point.toPoint());
}

// Declaration order matters: the store is created from the host and the loop, and the panel from
// the store. Members are destroyed in reverse, so the panel goes first and the host last.
class PanelViewTest : public ::testing::Test {
  protected:
    testing::FakeHost host;
    ManualRunLoop loop;
    std::shared_ptr<MonitorStore> store = MonitorStore::create(host, loop);
    int about = 0, settings = 0, quit = 0;
    // The callbacks are given in the order settings, about, quit. The counters they change are
    // declared earlier and therefore already initialised.
    std::unique_ptr<PanelView> panel = std::make_unique<PanelView>(
        store, PanelActions{[this] { ++settings; }, [this] { ++about; }, [this] { ++quit; }});
};

TEST_F(PanelViewTest, SortChipWritesTheModeAndTheCaptionFollows) {
    panel->show();
    auto* list = panel->processList();
    EXPECT_EQ(list->secondCaption(), "ПАМЯТЬ");
    int notifications = 0;
    // Adds 1 for a sort mode notification and 0 for others, so unrelated store changes do not
    // disturb the count.
    store->addObserver([&](StoreProperty p) { notifications += p == StoreProperty::sortMode; });

    QAbstractButton* disk = list->sortChip(SortMode::disk);
    ASSERT_NE(disk, nullptr);
    EXPECT_EQ(disk->text(), "Диск");
    click(disk, QRectF(disk->rect()).center());
    EXPECT_EQ(store->sortMode(), SortMode::disk);
    // The store has changed by now, but the caption changes with the panel's rebuild, which waits
    // for the event loop.
    QCoreApplication::processEvents();
    EXPECT_EQ(list->secondCaption(), "ДИСК");
    EXPECT_EQ(list->mode(), SortMode::disk);

    // Pressing the selected chip assigns again, one more notification, nothing visible.
    click(disk, QPointF(1, 1));  // a corner of the chip counts too
    QCoreApplication::processEvents();
    // One notification for the first press and one for the press on the already selected chip: the
    // store does not filter out equal assignments.
    EXPECT_EQ(notifications, 2);
    EXPECT_EQ(list->secondCaption(), "ДИСК");

    click(list->sortChip(SortMode::memory), QPointF(2, 2));
    QCoreApplication::processEvents();
    EXPECT_EQ(store->sortMode(), SortMode::memory);
    EXPECT_EQ(list->secondCaption(), "ПАМЯТЬ");
}

TEST_F(PanelViewTest, OneRebuildPerEventLoopTurnAndNoneWhileHidden) {
    // Gives the fake host tick records for two processors to report.
    host.ticks = std::vector<platform::ProcessorTicks>(2);
    panel->show();
    QCoreApplication::processEvents();
    // Taken after a turn of the event loop, so that anything still queued by show() is part of the
    // baseline.
    const auto before = panel->refreshCount();

    int notifications = 0;
    store->addObserver([&](StoreProperty) { ++notifications; });
    store->start();  // the first tick: many assignments at once
    EXPECT_GE(notifications, 7);
    EXPECT_EQ(panel->refreshCount(), before);  // nothing synchronously
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->refreshCount(), before + 1);
    // A second turn proves that no further rebuild was left in the queue by the many
    // notifications.
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->refreshCount(), before + 1);

    panel->hide();
    // Moves the store's clock without real waiting. The store keeps ticking; it is the hidden
    // panel that must not rebuild.
    loop.advance(3s);  // three more ticks while closed
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->refreshCount(), before + 1);
    panel->show();  // catches up once on showing
    // Checked before events are processed: the rebuild on showing happens inside show() itself, so
    // stale figures are not displayed first. The turn after it must not add another.
    EXPECT_EQ(panel->refreshCount(), before + 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->refreshCount(), before + 2);
}

TEST_F(PanelViewTest, TilesAndDiskLineFromTheStore) {
    // 2^20 pages of 4096 bytes are 4 GiB, which is 25% of the 16 GiB installed below.
    host.pages = platform::MemoryPageCounts{1u << 20, 0, 0};  // 4 GiB in 4 KiB pages
    host.installed = 16ull << 30;
    host.primaryVolume = platform::VolumeCapacity{1000ull << 30, 120ull << 30};
    panel->show();
    store->start();
    QCoreApplication::processEvents();
    EXPECT_EQ(panel->tile(0)->content().title, "CPU");
    // Read from the machine running the test, because no processor ticks were given to the fake
    // host and the tile then falls back to the system's count.
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    EXPECT_EQ(panel->tile(0)->content().detail, std::to_string(online) + " ядер");
    EXPECT_EQ(panel->tile(1)->content().value, "—");
    EXPECT_EQ(panel->tile(1)->content().detail, "недоступно");
    EXPECT_EQ(panel->tile(2)->content().value, "25%");
    EXPECT_EQ(panel->tile(2)->content().detail, "4 ГБ / 16 ГБ");
    EXPECT_EQ(panel->tile(3)->content().detail, "120 ГБ свободно");
    // With no disk traffic the line shows a zero rate, not the dash that a process row would show.
    EXPECT_EQ(panel->diskReadText(), "0 КБ/с");
    EXPECT_EQ(panel->diskWriteText(), "0 КБ/с");
}

TEST_F(PanelViewTest, HeaderButtonsCallTheirActionOncePerPress) {
    panel->show();
    // Ties an object name to the counter its action must raise, so two actions passed to the panel
    // in the wrong order would be noticed.
    const std::pair<const char*, int*> buttons[] = {
        {"aboutButton", &about}, {"settingsButton", &settings}, {"quitButton", &quit}};
    for (const auto& [name, counter] : buttons) {
        // Looks the button up by its Qt object name; renaming it in the panel breaks this test.
        // The assertion below stops before a null pointer is used.
        auto* button = panel->findChild<QAbstractButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        click(button, QRectF(button->rect()).center());
        EXPECT_EQ(*counter, 1) << name;
    }
    EXPECT_EQ(panel->findChild<QAbstractButton*>("aboutButton")->toolTip(), "О программе");
    EXPECT_EQ(panel->findChild<QAbstractButton*>("settingsButton")->toolTip(), "Настройки");
    EXPECT_EQ(panel->findChild<QAbstractButton*>("quitButton")->toolTip(), "Завершить Zorvik");
}

TEST_F(PanelViewTest, ToastFollowsTheMessageWithTheStoresAnimation) {
    panel->show();
    ToastView* toast = panel->toast();
    EXPECT_FALSE(toast->isShowingMessage());
    EXPECT_TRUE(toast->testAttribute(Qt::WA_TransparentForMouseEvents));

    store->showMessage("Не удалось завершить «x»", true);
    QCoreApplication::processEvents();
    ASSERT_TRUE(toast->isShowingMessage());
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->lines(), QStringList{"Не удалось завершить «x»"});
    EXPECT_EQ(toast->capsuleColour(), tk::withOpacity(tk::system(tk::Tint::red), 0.92));
    EXPECT_EQ(toast->animation().duration(), 150);
    EXPECT_EQ(toast->animation().easingCurve().type(), QEasingCurve::OutQuad);
    // Jumps to the end of the slide instead of waiting for it, which makes the final position
    // exact and independent of the machine's speed.
    toast->animation().setCurrentTime(150);
    EXPECT_DOUBLE_EQ(toast->presence(), 1.0);
    EXPECT_DOUBLE_EQ(toast->capsuleRect().top(), 5.0);

    // The new text and colour must be there after one event-loop turn, without the first message
    // sliding out.
    store->showMessage("«y» завершён", false);  // replaces at once
    QCoreApplication::processEvents();
    EXPECT_EQ(toast->lines(), QStringList{"«y» завершён"});
    EXPECT_EQ(toast->capsuleColour(), tk::withOpacity(tk::system(tk::Tint::green), 0.92));

    loop.advance(2799ms);
    QCoreApplication::processEvents();
    // An end value of 1 means the toast is still heading for, or resting at, fully shown. At 2799
    // ms the message has not yet expired; the next millisecond starts the way out.
    EXPECT_EQ(toast->animation().endValue().toDouble(), 1.0);
    loop.advance(1ms);  // 2.8 s after the second message
    QCoreApplication::processEvents();
    EXPECT_EQ(toast->animation().duration(), 200);
    EXPECT_EQ(toast->animation().easingCurve().type(), QEasingCurve::InQuad);
    // The message has left the store, but the view keeps its text until the slide ends. Reaching
    // 200 ms finishes the animation, and that is what hides the widget.
    EXPECT_TRUE(toast->isShowingMessage());  // sliding out
    toast->animation().setCurrentTime(200);
    EXPECT_FALSE(toast->isShowingMessage());
    EXPECT_FALSE(toast->isVisible());
}

TEST_F(PanelViewTest, ClicksUnderTheToastReachThePanel) {
    panel->show();
    std::string text;
    // Forty words are more than two lines can hold, which makes the toast tall enough to cover the
    // header buttons.
    for (int i = 0; i < 40; ++i) text += "слово ";
    store->showMessage(text, true);  // two lines, over the header
    QCoreApplication::processEvents();
    ToastView* toast = panel->toast();
    ASSERT_TRUE(toast->isVisible());
    // Translated into the panel's coordinates, as childAt expects. That lookup passes over widgets
    // that are transparent for mouse events, as a real click does.
    const QPoint tipOfCapsule = toast->mapTo(panel.get(), toast->capsuleRect().center().toPoint());
    EXPECT_NE(panel->childAt(tipOfCapsule), toast);
    for (const char* name : {"aboutButton", "settingsButton", "quitButton"}) {
        auto* button = panel->findChild<QAbstractButton*>(name);
        const QPoint centre = button->mapTo(panel.get(), button->rect().center());
        // Guards the check after it: if the toast did not cover the button, finding the button
        // there would prove nothing.
        ASSERT_TRUE(toast->geometry().contains(centre)) << name;
        EXPECT_EQ(panel->childAt(centre), button) << name;
    }
}

TEST_F(PanelViewTest, LongToastTextIsCutAtTheEndOfItsSecondLine) {
    panel->show();
    std::string text;
    for (int i = 0; i < 40; ++i) text += "слово ";
    store->showMessage(text, false);
    QCoreApplication::processEvents();
    const QStringList lines = panel->toast()->lines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral("…"))) << lines[1].toStdString();
    // At most 360, plus half a pixel for fractional text widths.
    EXPECT_LE(panel->toast()->capsuleRect().width(), 400 - 40 + 0.5);
}

TEST_F(PanelViewTest, ConfirmingRowSurvivesAStoreRefreshAndGoesWithItsProcess) {
    host.table = std::vector<platform::ProcessEntry>{testing::tableEntry(300, "editor"),
                                                     testing::tableEntry(301, "shell")};
    int published = 0;
    // Counts published process lists, which tells the test how many scans have been delivered so
    // far.
    store->addObserver([&](StoreProperty p) { published += p == StoreProperty::processes; });
    // The scan runs on the store's queue; its result may already have been run by advance().
    auto awaitScans = [&](int count) {
        // Gives up after about ten seconds of waiting, and stops as soon as the wanted count is
        // reached. A failed ASSERT returns from the lambda, not from the test around it.
        for (int i = 0; i < 100 && published < count; ++i) loop.waitForPosted(100ms);
        ASSERT_EQ(published, count);
        QCoreApplication::processEvents();
    };
    panel->show();
    // Starts the scanning; the matching panelDidClose at the end of the test stops it.
    store->panelWillOpen();
    awaitScans(1);
    ProcessListView* list = panel->processList();
    ProcessRow* editor = list->rowFor(300);
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(list->rowFor(301), nullptr);
    editor->setConfirming(true);

    loop.advance(2s);  // the next scan, same processes
    awaitScans(2);
    // The same widget, compared by address: the refresh updates the row in place, and that is how
    // its confirmation survives.
    EXPECT_EQ(list->rowFor(300), editor);
    EXPECT_TRUE(editor->isConfirming());

    // The fake host answers the following scan from this table, so pid 300 has now ended.
    host.table = std::vector<platform::ProcessEntry>{testing::tableEntry(301, "shell")};
    loop.advance(2s);
    awaitScans(3);
    EXPECT_EQ(list->rowFor(300), nullptr);
    EXPECT_NE(list->rowFor(301), nullptr);
    store->panelDidClose();
}

// Every opening starts with the busiest processes in view: the list at its top, the first row
// selected, whatever the last opening left.
TEST_F(PanelViewTest, EveryOpeningStartsAtTheTopWithTheFirstRowSelected) {
    panel->show();
    ProcessListView* list = panel->processList();
    std::vector<ProcInfo> processes;
    for (int pid = 1; pid <= 40; ++pid) processes.push_back(proc(pid, "p" + std::to_string(pid)));
    list->setContent(processes, SortMode::cpu);
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QCoreApplication::sendEvent(list->list(), &end);
    ASSERT_EQ(list->selectedPid(), 40);
    ASSERT_FALSE(list->isRowInView(1));

    panel->hide();
    panel->show();
    EXPECT_EQ(list->selectedPid(), 1);
    EXPECT_TRUE(list->isRowInView(1));
    EXPECT_EQ(list->findChild<QScrollArea*>()->verticalScrollBar()->value(), 0);
}

// ---- The list and its rows ----------------------------------------------------------------

class ProcessListTest : public ::testing::Test {
  protected:
    // Rows have usable rectangles once the list has a size and is shown. Kills are recorded by pid
    // instead of being carried out.
    void SetUp() override {
        list.resize(400, 420);
        list.show();
        list.onKill = [this](const ProcInfo& p) { killed.push_back(p.pid); };
    }
    ProcessListView list;
    std::vector<std::int32_t> killed;
};

TEST_F(ProcessListTest, KillAsksFirstAndOnlyTheConfirmationKills) {
    list.setContent({proc(100, "worker"), proc(200, "other")}, SortMode::cpu);
    ProcessRow* row = list.rowFor(100);
    ASSERT_NE(row, nullptr);

    // The row paints its own buttons, so the test asks it for their rectangles; they are areas of
    // one widget, not child widgets.
    click(row, row->killButtonRect().center());
    EXPECT_TRUE(row->isConfirming());
    EXPECT_TRUE(killed.empty());
    click(row, row->cancelButtonRect().center());
    EXPECT_FALSE(row->isConfirming());
    EXPECT_TRUE(killed.empty());

    click(row, row->killButtonRect().center());
    // Confirming both reports the kill and returns the row to its normal state, so one question
    // cannot kill twice.
    click(row, row->confirmButtonRect().center());
    EXPECT_FALSE(row->isConfirming());
    EXPECT_EQ(killed, std::vector<std::int32_t>{100});

    // A click beside the buttons does nothing.
    click(row, QPointF(60, 15));
    EXPECT_FALSE(row->isConfirming());
    EXPECT_EQ(killed.size(), 1u);
}

// Sends a key to the list's keyboard stop; whether the list took it.
bool key(ProcessListView& list, int key, Qt::KeyboardModifiers modifiers = {}) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    // Delivered synchronously to the inner widget that handles keys, so it works whether or not
    // that widget has focus.
    QCoreApplication::sendEvent(list.list(), &event);
    // Key events start out accepted; a widget that does not want one ignores it. False therefore
    // means that neither the list nor a parent took the key.
    return event.isAccepted();
}

TEST_F(ProcessListTest, KeyboardMovesTheSelectionAsksConfirmsAndCancels) {
    list.setContent({proc(1, "a"), proc(2, "b"), proc(3, "c")}, SortMode::cpu);
    list.activateWindow();
    // A widget gets focus in an active window only, and activation may arrive late, so the test
    // waits before asking for it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&list));
    list.list()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(list.list()->hasFocus());
    // The first row is selected without any key having been pressed.
    EXPECT_EQ(list.selectedPid(), 1);
    EXPECT_TRUE(list.rowFor(1)->showsFocusRing());  // reached by Tab: the ring shows

    // The moves build on each other, starting from pid 1. Down at the last row and Up at the first
    // stay put: the selection stops at the ends and does not wrap. With three rows, one page down
    // reaches the last.
    const struct {
        int key;
        std::int32_t selected;
    } moves[] = {{Qt::Key_Down, 2}, {Qt::Key_End, 3}, {Qt::Key_Down, 3},
                 {Qt::Key_Home, 1}, {Qt::Key_Up, 1},  {Qt::Key_PageDown, 3}};
    for (const auto& move : moves) {
        // A key that cannot move the selection any further is still taken, so it does not travel
        // on to the window.
        EXPECT_TRUE(key(list, move.key));
        EXPECT_EQ(list.selectedPid(), move.selected) << move.key;
        for (std::int32_t pid : {1, 2, 3})
            EXPECT_EQ(list.rowFor(pid)->hasListFocus(), pid == move.selected);
    }

    // The moves ended on pid 3; this returns to pid 1 before the questions begin.
    key(list, Qt::Key_Home);
    EXPECT_TRUE(key(list, Qt::Key_Delete));
    EXPECT_TRUE(list.rowFor(1)->isConfirming());
    EXPECT_TRUE(key(list, Qt::Key_Escape));  // the first Escape cancels
    EXPECT_FALSE(list.rowFor(1)->isConfirming());
    EXPECT_FALSE(key(list, Qt::Key_Escape));  // the next is the window's (closes the panel)
    EXPECT_TRUE(key(list, Qt::Key_Return));
    EXPECT_TRUE(list.rowFor(1)->isConfirming());
    // Moving away cancels the question; it belongs to its row.
    key(list, Qt::Key_Down);
    EXPECT_FALSE(list.rowFor(1)->isConfirming());
    EXPECT_TRUE(killed.empty());
    // Row 2 is selected now. The first key asks and the second confirms, and the keypad's Enter
    // and the main Return count as the same key.
    key(list, Qt::Key_Enter);
    key(list, Qt::Key_Return);
    EXPECT_EQ(killed, std::vector<std::int32_t>{2});
}

// Turns the wheel over the list area by `notches` (down when positive).
void wheel(ProcessListView& list, int notches) {
    QWidget* viewport = list.findChild<QScrollArea*>()->viewport();
    const QPointF at = QRectF(viewport->rect()).center();
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &event);
}

std::vector<ProcInfo> manyProcesses(int count) {
    std::vector<ProcInfo> processes;
    for (int pid = 1; pid <= count; ++pid)
        processes.push_back(proc(pid, "p" + std::to_string(pid)));
    return processes;
}

// Nothing the keyboard does touches a row the person cannot see: the wheel may take the
// selected row out of view, and the next key on it brings it back first.
TEST_F(ProcessListTest, TheKeyboardActsOnlyOnARowInView) {
    list.setContent(manyProcesses(40), SortMode::cpu);
    key(list, Qt::Key_End);
    EXPECT_EQ(list.selectedPid(), 40);
    EXPECT_TRUE(list.isRowInView(40));
    key(list, Qt::Key_Home);
    EXPECT_TRUE(list.isRowInView(1));

    wheel(list, 6);
    ASSERT_FALSE(list.isRowInView(1)) << "the wheel did not scroll";
    EXPECT_TRUE(key(list, Qt::Key_Delete));
    EXPECT_TRUE(list.rowFor(1)->isConfirming());
    EXPECT_TRUE(list.isRowInView(1));

    // Enter on a question scrolled away shows it again and kills nothing; the next Enter,
    // on the question in view, answers it.
    wheel(list, 6);
    ASSERT_FALSE(list.isRowInView(1));
    EXPECT_TRUE(key(list, Qt::Key_Return));
    EXPECT_TRUE(killed.empty());
    EXPECT_TRUE(list.isRowInView(1));
    EXPECT_TRUE(list.rowFor(1)->isConfirming());
    EXPECT_TRUE(key(list, Qt::Key_Return));
    EXPECT_EQ(killed, std::vector<std::int32_t>{1});

    // Enter on a row out of view asks, with the row in view.
    key(list, Qt::Key_Down);
    wheel(list, 6);
    ASSERT_FALSE(list.isRowInView(2));
    key(list, Qt::Key_Enter);
    EXPECT_TRUE(list.rowFor(2)->isConfirming());
    EXPECT_TRUE(list.isRowInView(2));
    EXPECT_EQ(killed.size(), 1u);
}

// The row's menu opens at the row, scrolled into view first, not where the row would be
// above the list.
TEST_F(ProcessListTest, TheKeyboardsRowMenuOpensAtTheRow) {
    list.move(100, 300);
    list.setContent(manyProcesses(40), SortMode::cpu);
    key(list, Qt::Key_Home);
    wheel(list, 6);
    ASSERT_FALSE(list.isRowInView(1));
    EXPECT_TRUE(key(list, Qt::Key_F10, Qt::ShiftModifier));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    ProcessRow* row = list.rowFor(1);
    EXPECT_TRUE(list.isRowInView(1));
    const QRect rowOnScreen(row->mapToGlobal(QPoint(0, 0)), row->size());
    const QPoint corner = menu->pos();
    EXPECT_GE(corner.x(), rowOnScreen.left());
    EXPECT_LE(corner.x(), rowOnScreen.right());
    EXPECT_GE(corner.y(), rowOnScreen.top());
    EXPECT_LE(corner.y(), rowOnScreen.bottom() + 1);
    menu->close();
}

TEST_F(ProcessListTest, SelectionFollowsItsPidAndFallsToTheRowAtItsPlace) {
    list.setContent({proc(1, "a"), proc(2, "b"), proc(3, "c")}, SortMode::cpu);
    key(list, Qt::Key_Down);
    EXPECT_EQ(list.selectedPid(), 2);
    // Pid 2 goes from the second place to the third, and the selection goes with it instead of
    // staying at its index.
    list.setContent({proc(3, "c"), proc(1, "a"), proc(2, "b")}, SortMode::cpu);  // re-sorted
    EXPECT_EQ(list.selectedPid(), 2);
    EXPECT_TRUE(list.rowFor(2)->isSelected());
    list.setContent({proc(3, "c"), proc(1, "a")}, SortMode::cpu);  // its process went
    // Pid 2 was third and two rows remain, so the selection falls back to the last one.
    EXPECT_EQ(list.selectedPid(), 1);
    list.setContent({}, SortMode::cpu);
    EXPECT_EQ(list.selectedPid(), std::nullopt);
    // With an empty list there is no selected row, and the key must do no harm.
    key(list, Qt::Key_Delete);  // nothing to ask
    list.setContent({proc(5, "e")}, SortMode::cpu);
    // A list that fills again selects its first row, as at the start.
    EXPECT_EQ(list.selectedPid(), 5);
}

TEST_F(ProcessListTest, CtrlCCopiesTheSelectedPid) {
    list.setContent({proc(10, "a"), proc(4321, "b")}, SortMode::cpu);
    key(list, Qt::Key_End);
    // A known earlier text, so that finding the pid afterwards proves the copy took place.
    QGuiApplication::clipboard()->setText("before");
    EXPECT_TRUE(key(list, Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "4321");
}

TEST_F(ProcessListTest, ConfirmationFollowsItsPidAcrossRefreshesAndDiesWithIt) {
    list.setContent({proc(1, "a", 50), proc(2, "b", 10), proc(3, "c", 5)}, SortMode::cpu);
    ProcessRow* b = list.rowFor(2);
    // Held as a pointer to compare with later: the row is expected to move, not to be replaced.
    b->setConfirming(true);

    // New figures and a new order: the same row, still confirming, now first.
    list.setContent({proc(2, "b", 90), proc(1, "a", 40), proc(3, "c", 5)}, SortMode::memory);
    EXPECT_EQ(list.rowFor(2), b);
    EXPECT_TRUE(b->isConfirming());
    EXPECT_FALSE(list.rowFor(1)->isConfirming());
    // The list shows records in the order it was given and does not sort by the mode. The next
    // check makes sure that the widgets moved too.
    EXPECT_EQ(list.rowOrder(), (std::vector<std::int32_t>{2, 1, 3}));
    EXPECT_LT(b->y(), list.rowFor(1)->y());
    EXPECT_EQ(b->process().cpu, 90);

    // The pid leaves: its row and state go; others keep theirs.
    list.setContent({proc(1, "a"), proc(3, "c")}, SortMode::cpu);
    EXPECT_EQ(list.rowFor(2), nullptr);
    // It comes back: a fresh row.
    list.setContent({proc(1, "a"), proc(2, "b"), proc(3, "c")}, SortMode::cpu);
    // Leaving for one refresh is enough to lose the confirmation; it is not remembered by pid.
    ASSERT_NE(list.rowFor(2), nullptr);
    EXPECT_FALSE(list.rowFor(2)->isConfirming());
}

TEST_F(ProcessListTest, ConfirmedKillReachesTheStoreWithTheRowsRecord) {
    // These locals hide the fixture's setup: a whole panel with its own store is needed here,
    // because the list alone stops at onKill.
    testing::FakeHost host;
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    PanelView panel(store, {});
    panel.show();
    ProcessListView* panelList = panel.processList();
    // The record goes straight into the list while the store was never started, so the store can
    // know this process from the row's own record alone.
    panelList->setContent({proc(321, "victim", 5, "/usr/bin/victim")}, SortMode::cpu);
    ProcessRow* row = panelList->rowFor(321);
    click(row, row->killButtonRect().center());
    click(row, row->confirmButtonRect().center());
    EXPECT_EQ(host.killed, std::vector<std::int32_t>{321});
    ASSERT_TRUE(store->message());
    EXPECT_EQ(store->message()->text, "«victim» завершён");
}

TEST_F(ProcessListTest, AConfirmationBelongsToItsProcessNotToItsPid) {
    testing::FakeHost host;
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    PanelView panel(store, {});
    panel.show();
    ProcessListView* panelList = panel.processList();
    ProcInfo asked = proc(321, "victim", 5);
    // Pid and start time together identify a process; the successor below shares the pid but not
    // this value.
    asked.startTime = 50;
    panelList->setContent({asked}, SortMode::cpu);
    ProcessRow* row = panelList->rowFor(321);
    ASSERT_NE(row, nullptr);
    auto menu = row->makeContextMenu();  // opened on "victim"
    click(row, row->killButtonRect().center());
    ASSERT_TRUE(row->isConfirming());

    // New figures of the same process keep the question.
    asked.cpu = 40;
    panelList->setContent({asked}, SortMode::cpu);
    ASSERT_TRUE(row->isConfirming());

    // "victim" ends and its pid passes to a new process before "Завершить": the question was
    // about the one that is gone, so it goes, and a click where its button was kills nothing.
    ProcInfo successor = proc(321, "bystander", 5);
    successor.startTime = 9000;
    // Read while the row is still confirming, to click later at the very place where the button
    // had been.
    const QPointF confirmAt = row->confirmButtonRect().center();
    panelList->setContent({successor}, SortMode::cpu);
    // The widget is reused because the pid is the same, so the question has to be withdrawn
    // explicitly; it does not vanish with the row.
    ASSERT_EQ(panelList->rowFor(321), row);
    EXPECT_FALSE(row->isConfirming());
    click(row, confirmAt);
    // The menu opened on "victim" asks about no one else.
    menu->actions().at(0)->trigger();
    EXPECT_FALSE(row->isConfirming());
    EXPECT_TRUE(host.killed.empty());

    // Asked about the new process, the kill names it by its own start time.
    click(row, row->killButtonRect().center());
    click(row, row->confirmButtonRect().center());
    EXPECT_EQ(host.killed, std::vector<std::int32_t>{321});
    // The start time goes along with the pid to the host, so the kill is tied to the process that
    // was asked about.
    EXPECT_EQ(host.killedStartTimes, std::vector<std::uint64_t>{9000});
}

TEST_F(ProcessListTest, EmptyListShowsTheScanningState) {
    list.setContent({}, SortMode::cpu);
    EXPECT_TRUE(list.isShowingEmptyState());
    // 70 below the top of the list area, across its whole width (its content is centred).
    const QRect empty = list.emptyStateGeometry();
    EXPECT_EQ(empty.top(), 70);
    EXPECT_EQ(empty.left(), 0);
    EXPECT_EQ(empty.width(), list.width());
    // The empty state has to go and return as the content changes, not just appear at the start.
    list.setContent({proc(5, "x")}, SortMode::cpu);
    EXPECT_FALSE(list.isShowingEmptyState());
    list.setContent({}, SortMode::cpu);
    EXPECT_TRUE(list.isShowingEmptyState());
    EXPECT_EQ(list.rowFor(5), nullptr);
}

TEST_F(ProcessListTest, ProcessesComingAndGoingMakeNoNewRows) {
    // Ten processes at a time, each refresh all of them new (short-lived processes, on a busy
    // machine): the rows made for the first ten show every later list.
    const auto listOf = [](std::int32_t firstPid, int count) {
        std::vector<ProcInfo> list;
        for (std::int32_t pid = firstPid; pid < firstPid + count; ++pid)
            list.push_back(proc(pid, "short" + std::to_string(pid)));
        return list;
    };
    list.setContent(listOf(1000, 10), SortMode::cpu);
    // A QPointer turns null when its widget is destroyed, which lets the end of the test count the
    // deleted rows.
    std::vector<QPointer<ProcessRow>> made;
    for (const std::int32_t pid : list.rowOrder()) made.emplace_back(list.rowFor(pid));
    const auto isMade = [&made](const ProcessRow* row) {
        return std::find(made.begin(), made.end(), row) != made.end();
    };

    for (int refresh = 1; refresh <= 100; ++refresh) {
        // The row that confirmed for the process before shows the next one afresh.
        list.rowFor(list.rowOrder().front())->setConfirming(true);
        list.setContent(listOf(1000 + refresh * 10, 10), SortMode::cpu);
        for (const std::int32_t pid : list.rowOrder()) {
            ProcessRow* row = list.rowFor(pid);
            ASSERT_TRUE(isMade(row)) << "refresh " << refresh << ", pid " << pid;
            EXPECT_EQ(row->process().pid, pid);
            EXPECT_FALSE(row->isConfirming());
            EXPECT_TRUE(row->isVisible());
        }
    }
    // Counts the actual child widgets, so rows that were hidden and forgotten would show up here.
    EXPECT_EQ(list.list()->findChildren<ProcessRow*>(Qt::FindDirectChildrenOnly).size(), 10);

    // A list that shrinks keeps no more rows than it shows, hidden or not.
    list.setContent(listOf(5000, 3), SortMode::cpu);
    // Rows given to deleteLater live until their deferred deletion is delivered; without this call
    // they would still be counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Three rows are shown and as many are kept as spares, which makes 6. Of the ten made, the
    // other 4 are gone.
    EXPECT_EQ(list.list()->findChildren<ProcessRow*>(Qt::FindDirectChildrenOnly).size(), 6);
    EXPECT_EQ(std::count_if(made.begin(), made.end(), [](const auto& row) { return row.isNull(); }),
              4);
}

TEST_F(ProcessListTest, RepeatedPidShowsOnce) {
    // The repeat is dropped and the remaining pids keep their order, as a pid can own just one
    // row.
    list.setContent({proc(7, "a"), proc(7, "a again"), proc(8, "b")}, SortMode::cpu);
    EXPECT_EQ(list.rowOrder(), (std::vector<std::int32_t>{7, 8}));
}

// Separators have no text of their own, so they are written as "|" to make their position
// comparable.
QStringList menuTexts(QMenu& menu) {
    QStringList texts;
    for (QAction* action : menu.actions()) texts << (action->isSeparator() ? "|" : action->text());
    return texts;
}

TEST_F(ProcessListTest, ContextMenuItemsAndTheConditionalReveal) {
    // One process with a path, one with an empty path and one with none; the last two must give
    // the same menu.
    list.setContent(
        {proc(10, "with", 1, "/usr/bin/with"), proc(11, "empty", 1, ""), proc(12, "none")},
        SortMode::cpu);
    const QStringList base{"Завершить принудительно", "|", "Скопировать PID"};
    auto withPath = list.rowFor(10)->makeContextMenu();
    EXPECT_EQ(menuTexts(*withPath), base + QStringList{"Показать в файловом менеджере"});
    EXPECT_EQ(menuTexts(*list.rowFor(11)->makeContextMenu()), base);
    EXPECT_EQ(menuTexts(*list.rowFor(12)->makeContextMenu()), base);

    // "Завершить принудительно" only asks.
    withPath->actions().at(0)->trigger();
    EXPECT_TRUE(list.rowFor(10)->isConfirming());
    EXPECT_TRUE(killed.empty());
}

// "Показать в файловом менеджере" where no file manager answers and the desktop's handler
// fails (or is missing): the person reads why, as a status message; nothing is printed.
TEST_F(PanelViewTest, RevealWithoutAFileManagerSaysSoAndPrintsNothing) {
    QTemporaryDir bin;
    ASSERT_TRUE(bin.isValid());
    const QByteArray path = qgetenv("PATH");
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    qputenv("PATH", bin.path().toUtf8());
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    static QStringList printed;
    printed.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { printed << text; });
    panel->show();
    for (const bool opener : {false, true}) {
        if (opener) {  // a handler that finds nothing to open the folder with
            QFile script(bin.filePath("xdg-open"));
            ASSERT_TRUE(script.open(QIODevice::WriteOnly));
            script.write("#!/bin/sh\necho 'no method available' >&2\nexit 3\n");
            script.close();
            script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
        }
        loop.advance(3s);
        ASSERT_FALSE(store->message());
        ProcessListView* list = panel->processList();
        list->setContent({proc(10, "tool", 1, "/usr/bin/tool")}, SortMode::cpu);
        auto menu = list->rowFor(10)->makeContextMenu();
        ASSERT_EQ(menu->actions().size(), 4);
        printed.clear();
        menu->actions().at(3)->trigger();
        EXPECT_TRUE(QTest::qWaitFor([&] { return store->message().has_value(); }, 5000))
            << (opener ? "with a failing handler" : "without a handler");
        EXPECT_EQ(printed.join('\n'), "");
        if (!store->message()) continue;
        EXPECT_EQ(store->message()->text, "Не удалось открыть файловый менеджер");
        EXPECT_TRUE(store->message()->isError);
    }
    qInstallMessageHandler(previous);
    qputenv("PATH", path);
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);
}

TEST_F(ProcessListTest, CopyPidLeavesExactlyTheDigits) {
    list.setContent({proc(4321, "x")}, SortMode::cpu);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText("previous");
    // Some platforms have no working clipboard; the test is skipped there, as it could not tell a
    // failed copy from a missing clipboard.
    if (clipboard->text() != "previous") GTEST_SKIP() << "no clipboard on this platform";
    auto menu = list.rowFor(4321)->makeContextMenu();
    // Index 2, because the separator counts as an action at index 1.
    menu->actions().at(2)->trigger();
    EXPECT_EQ(clipboard->text(), "4321");
}

// The rows under a pointer that is held still: which one is highlighted is worked out from
// where the pointer is, whatever moved under it.
TEST_F(ProcessListTest, HoverIsTheRowUnderThePointerWhateverMovesUnderIt) {
    // Leaves room above and to the left, so that the points 50 pixels outside the list used later
    // are still on the screen.
    list.move(100, 100);
    list.setContent({proc(1, "a"), proc(2, "b"), proc(3, "c"), proc(4, "d")}, SortMode::cpu);
    QCoreApplication::processEvents();
    // Screen positions of the second and third places. They are fixed from here on, while
    // different processes pass through them.
    const QPoint slot1 = list.rowFor(2)->mapToGlobal(list.rowFor(2)->rect().center());
    const QPoint slot2 = list.rowFor(3)->mapToGlobal(list.rowFor(3)->rect().center());
    // Collects all highlighted pids, so a row left highlighted by mistake is seen next to the
    // right one.
    auto hovered = [this] {
        std::vector<std::int32_t> pids;
        for (std::int32_t pid : list.rowOrder()) {
            if (list.rowFor(pid)->isHovering()) pids.push_back(pid);
        }
        return pids;
    };
    using Pids = std::vector<std::int32_t>;

    QCursor::setPos(slot1);
    QCoreApplication::processEvents();
    ASSERT_EQ(QCursor::pos(), slot1) << "this platform cannot place the pointer";
    EXPECT_EQ(hovered(), Pids{2});

    // Re-sorted under the still pointer: the row now in that place.
    list.setContent({proc(3, "c"), proc(1, "a"), proc(2, "b"), proc(4, "d")}, SortMode::cpu);
    // Holds without processing events: setContent works out the hover itself and does not wait for
    // the pointer to move.
    EXPECT_EQ(hovered(), Pids{1});
    // Its tooltip is its own name.
    QWidget* under = QApplication::widgetAt(slot1);
    ASSERT_EQ(under, list.rowFor(1));
    // Sends the request Qt would make after the pointer has rested, so the test does not depend on
    // the tooltip delay.
    QHelpEvent help(QEvent::ToolTip, under->mapFromGlobal(slot1), slot1);
    QCoreApplication::sendEvent(under, &help);
    // The tooltip text may be markup, so it is reduced to what the user would read.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(QToolTip::text()).toPlainText(), QStringLiteral("a"));
    // Re-sorted again while that tooltip shows: it goes, as it would name another process.
    list.setContent({proc(3, "c"), proc(2, "b"), proc(1, "a"), proc(4, "d")}, SortMode::cpu);
    EXPECT_EQ(hovered(), Pids{2});
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 2000));  // Qt's fade

    // The process under the pointer leaves: the next one moves up under it.
    list.setContent({proc(3, "c"), proc(1, "a"), proc(4, "d")}, SortMode::cpu);
    EXPECT_EQ(hovered(), Pids{1});

    // The panel closes: nothing stays highlighted.
    list.hide();
    EXPECT_EQ(hovered(), Pids{});
    // It reopens with the pointer outside: still nothing.
    QCursor::setPos(list.mapToGlobal(QPoint(-50, -50)));
    list.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(hovered(), Pids{});
    // The pointer moves onto a row: that row alone; off the list again: none.
    QCursor::setPos(slot2);
    QCoreApplication::processEvents();
    // The order is now 3, 1, 4, so the third place belongs to pid 4.
    EXPECT_EQ(hovered(), Pids{4});
    QCursor::setPos(list.mapToGlobal(QPoint(-50, -50)));
    QCoreApplication::processEvents();
    EXPECT_EQ(hovered(), Pids{});
    // Closed with the pointer on a row and reopened with it still there: that row.
    QCursor::setPos(slot1);
    QCoreApplication::processEvents();
    list.hide();
    // Changed while hidden, so the hover seen before closing is out of date: the second place now
    // belongs to pid 3.
    list.setContent({proc(4, "d"), proc(3, "c"), proc(1, "a")}, SortMode::cpu);
    list.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(hovered(), Pids{3});
}

TEST(ProcessRowTest, TooltipIsTheNameAndTheKillButtonsOwn) {
    ProcessRow row;
    row.resize(376, 30);
    // A row works without a list around it; it takes its process and mode directly.
    row.setProcess(proc(1, "a very long process name"), SortMode::cpu, {});
    row.show();
    EXPECT_GT(row.killButtonRect().left(), 300);
    // At most 368 from the left, with a small allowance for floating-point rounding.
    EXPECT_LE(row.killButtonRect().right(), 376 - 8 + 0.01);

    // The text the tooltip shows (its own markup, if any, rendered).
    auto tooltipAt = [&](QPointF point) {
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, point.toPoint(), row.mapToGlobal(point.toPoint()));
        QCoreApplication::sendEvent(&row, &help);
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        // Plain text is returned as it is, since passing it through HTML could change its spaces.
        return Qt::mightBeRichText(QToolTip::text()) ? shown.toPlainText() : QToolTip::text();
    };
    // The gaps between the row's items show the name too.
    EXPECT_EQ(tooltipAt(QPointF(4, 15)), "a very long process name");
    EXPECT_EQ(tooltipAt(QPointF(200, 15)), "a very long process name");
    EXPECT_EQ(tooltipAt(row.killButtonRect().center()), "Завершить принудительно");
    // In the confirmation line there is no kill button: the name everywhere.
    row.setConfirming(true);
    // The same point as two checks before, now with a different answer: the row looks at its
    // state, not at the rectangle alone.
    EXPECT_EQ(tooltipAt(row.killButtonRect().center()), "a very long process name");
    QToolTip::hideText();
}

TEST(ProcessRowTest, TooltipShowsANameAsPlainTextWhateverItHolds) {
    ProcessRow row;
    row.resize(376, 30);
    row.show();
    // An image tag, formatting tags with a bare ampersand, two spaces in a row and text that looks
    // like an entity: four ways in which HTML would alter a name.
    for (const char* name :
         {"<img src=\"x\" width=\"407\" height=\"306\">", "<b>bold</b> & co", "a  b", "&lt;"}) {
        SCOPED_TRACE(name);
        row.setProcess(proc(1, name), SortMode::cpu, {});
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, QPoint(4, 15), row.mapToGlobal(QPoint(4, 15)));
        QCoreApplication::sendEvent(&row, &help);
        QTextDocument shown;
        shown.setHtml(QToolTip::text());
        // Rendered as HTML, the tooltip must give back the exact name, including both spaces and
        // the literal "&lt;".
        EXPECT_EQ(shown.toPlainText(), QString::fromUtf8(name));
        EXPECT_FALSE(shown.toHtml().contains("<img"));
        // One line of text, not a picture-sized tip.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            // Qt's tooltip window is a private class, so it is recognised by its class name. An
            // image 306 pixels high would exceed the limit below.
            if (w->inherits("QTipLabel")) {
                EXPECT_LT(w->sizeHint().height(), 60);
            }
        }
    }
    QToolTip::hideText();
}

// ---- Tiles --------------------------------------------------------------------------------

TEST(MetricTileTest, FillFollowsWidthAndLevel) {
    MetricTile tile;
    // With a width of 82, one percent is 0.82 pixels: 50 gives 41, 75 gives 61.5 and 90 gives
    // 73.8.
    tile.resize(82, tile.sizeHint().height());
    const std::tuple<double, double, QColor> cases[] = {
        {0, 0, tk::system(tk::Tint::blue)},       {50, 41, tk::system(tk::Tint::blue)},
        {75, 61.5, tk::system(tk::Tint::orange)}, {90, 73.8, tk::system(tk::Tint::red)},
        {120, 82, tk::system(tk::Tint::red)},     {-5, 0, tk::system(tk::Tint::blue)},
    };
    for (const auto& [fraction, width, colour] : cases) {
        tile.setContent({"CPU", "1%", "2 ядер", fraction, ColorRole::blue});
        // The fill keeps fractions of a pixel, hence a tolerance and not an exact comparison. 120
        // stops at the full 82 and -5 gives 0.
        EXPECT_NEAR(tile.fillRect().width(), width, 1e-9) << fraction;
        EXPECT_EQ(tile.fillRect().height(), 4) << fraction;
        EXPECT_EQ(tile.fillColour(), colour) << fraction;
    }
}

TEST(MetricTileTest, ValueShrinksToItsLimitBeforeItIsCut) {
    const QFont value = tk::font(17, tk::Weight::semibold, tk::Design::rounded, true);
    const QString text = QStringLiteral("100%");
    // Measured at run time, so the limits below suit whichever font the machine provides.
    const double natural = tk::textWidth(value, text);

    const auto fits = fitText(text, value, natural + 1, 0.65);
    EXPECT_EQ(fits.text, text);
    EXPECT_DOUBLE_EQ(fits.font.pointSizeF(), value.pointSizeF());

    // 80% of the natural width lies above the 0.65 minimum scale, so shrinking is enough and the
    // text stays whole.
    const auto shrunk = fitText(text, value, natural * 0.8, 0.65);
    EXPECT_EQ(shrunk.text, text);
    EXPECT_LT(shrunk.font.pointSizeF(), value.pointSizeF());
    EXPECT_GE(shrunk.font.pointSizeF(), value.pointSizeF() * 0.65 - 1e-9);
    EXPECT_LE(tk::textWidth(shrunk.font, shrunk.text), natural * 0.8 + 1e-6);

    // 40% is less than the smallest font can reach, so the size stops at 0.65 and the text is cut
    // with an ellipsis to fit.
    const auto cut = fitText(text, value, natural * 0.4, 0.65);
    EXPECT_DOUBLE_EQ(cut.font.pointSizeF(), value.pointSizeF() * 0.65);
    EXPECT_TRUE(cut.text.endsWith(QStringLiteral("…"))) << cut.text.toStdString();
    EXPECT_LE(tk::textWidth(cut.font, cut.text), natural * 0.4 + 1e-6);
}

// ---- The footer's monitor ---------------------------------------------------------------

TEST(SystemMonitor, FirstInstalledInOrderElseNothing) {
    // Records the names in the order they were looked up; the lambda below stands in for the
    // search of installed programs.
    std::vector<QString> asked;
    auto installed = [&](QStringList present) {
        // Captures the list by value, because the returned lambda outlives the call that received
        // it. An empty string means not found.
        return [&asked, present](const QString& name) {
            asked.push_back(name);
            return present.contains(name) ? "/usr/bin/" + name : QString();
        };
    };
    EXPECT_EQ(firstInstalledMonitor(installed({"lxtask", "ksysguard"})), "/usr/bin/ksysguard");
    // The third name asked was the first one present, and the search ended there although lxtask
    // was installed too. The record is not cleared between calls, so this check has to come before
    // the next one.
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(firstInstalledMonitor(installed({"gnome-system-monitor", "lxtask"})),
              "/usr/bin/gnome-system-monitor");
    EXPECT_EQ(firstInstalledMonitor(installed({})), std::nullopt);
}

}  // namespace
}  // namespace zorvik
