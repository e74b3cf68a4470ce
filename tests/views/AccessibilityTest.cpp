// What screen readers get from the panel (through Qt's accessibility interfaces, as the
// AT-SPI bridge reads them), and the light and dark looks.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDBusVariant>
#include <QImage>
#include <QLabel>
#include <QStyleOptionButton>
#include <QTest>

#include "shell/desktop/AppearancePortal.h"
#include "store/ManualRunLoop.h"
#include "support/FakeHost.h"
#include "views/LoginItem.h"
#include "views/MetricTile.h"
#include "views/PanelView.h"
#include "views/ProcessListView.h"
#include "views/ProcessRow.h"
#include "views/SettingsView.h"
#include "views/ToastView.h"
#include "views/Toolkit.h"

namespace zorvik {
namespace {

// Gets the object's interface from Qt, which owns it, so callers must not delete it. A missing
// interface is recorded as a non-fatal failure and null is returned; callers here use the result
// at once, so they must pass an object that has one.
QAccessibleInterface* accessible(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr);
    return iface;
}

// Each test gets a fresh set of these. The order of the members matters: the store is made from
// the host and the loop, and the panel from the store, so destruction in reverse order takes the
// panel down first and the host last.
class AccessibilityTest : public ::testing::Test {
  protected:
    testing::FakeHost host;
    ManualRunLoop loop;
    std::shared_ptr<MonitorStore> store = MonitorStore::create(host, loop);
    std::unique_ptr<PanelView> panel = std::make_unique<PanelView>(store, PanelActions{});
};

TEST_F(AccessibilityTest, TilesAndTheDiskLineAreTextsWithTheirFigures) {
    panel->show();
    store->start();
    // Runs what showing the panel and starting the store have queued in Qt, so the names below are
    // read from settled widgets.
    QCoreApplication::processEvents();
    for (int i = 0; i < 4; ++i) {
        QAccessibleInterface* tile = accessible(panel->tile(i));
        EXPECT_EQ(tile->role(), QAccessible::StaticText);
        // The expected name is computed from the tile's present content, so this checks that the
        // interface passes it on and not how it is worded. The GPU line below pins one wording in
        // full.
        EXPECT_EQ(tile->text(QAccessible::Name).toStdString(),
                  tileAccessibleName(panel->tile(i)->content()));
    }
    // The fake host's accelerators field has no value unless a test sets it, and that absence must
    // be read out as unavailable, not as a zero load.
    EXPECT_EQ(accessible(panel->tile(1))->text(QAccessible::Name), "GPU: недоступно");
    // The line is searched for by its full name among all child widgets. Since && stops at a name
    // that differs, accessible() is called for a matching widget alone. The fake host gives no
    // disk counters here, and the line must still read as zero in both directions.
    bool diskLine = false;
    for (QWidget* child : panel->findChildren<QWidget*>())
        diskLine |= child->accessibleName() == "Диск: чтение 0 КБ/с, запись 0 КБ/с" &&
                    accessible(child)->role() == QAccessible::StaticText;
    EXPECT_TRUE(diskLine);
}

TEST_F(AccessibilityTest, HeaderButtonsAreNamedByTheirTooltipsAndTheFooterHasALink) {
    for (const char* name : {"aboutButton", "settingsButton", "quitButton"}) {
        auto* button = panel->findChild<QAbstractButton*>(name);
        QAccessibleInterface* iface = accessible(button);
        EXPECT_EQ(iface->role(), QAccessible::Button) << name;
        EXPECT_EQ(iface->text(QAccessible::Name), button->toolTip()) << name;
        // The mask tests the tab bit alone, so a wider policy such as StrongFocus passes too.
        EXPECT_TRUE(button->focusPolicy() & Qt::TabFocus) << name;
    }
    auto* monitor = panel->findChild<QAbstractButton*>("monitorButton");
    QAccessibleInterface* link = accessible(monitor);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), "Монитор активности");
    // Fatal, because the next statement dereferences the pointer. The role says link, but a reader
    // still needs the press action to activate it.
    ASSERT_NE(link->actionInterface(), nullptr);
    EXPECT_TRUE(
        link->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
}

TEST_F(AccessibilityTest, SortChipsAreAGroupOfRadioButtonsWithTheCurrentChecked) {
    ProcessListView* list = panel->processList();
    // No processes are needed: the checked chip follows the mode passed here, even with an empty
    // list.
    list->setContent({}, SortMode::disk);
    // The group is reached as the parent of a chip, which also proves that the chips sit directly
    // inside it.
    QAccessibleInterface* group = accessible(list->sortChip(SortMode::cpu)->parent());
    EXPECT_EQ(group->role(), QAccessible::Grouping);
    EXPECT_EQ(group->text(QAccessible::Name), "Сортировка");
    EXPECT_EQ(group->childCount(), 3);
    for (const SortMode mode : allSortModes) {
        QAccessibleInterface* chip = accessible(list->sortChip(mode));
        EXPECT_EQ(chip->role(), QAccessible::RadioButton);
        EXPECT_EQ(chip->state().checked, mode == SortMode::disk);
        // Tab stops at the checked chip only; the arrows move within the group.
        EXPECT_EQ(bool(list->sortChip(mode)->focusPolicy() & Qt::TabFocus), mode == SortMode::disk);
    }
}

TEST_F(AccessibilityTest, RowsAreListItemsWithANamedKillButtonAndTheConfirmation) {
    panel->show();
    ProcessListView* list = panel->processList();
    ProcInfo p;
    p.pid = 4321;
    p.name = "worker";
    p.cpu = 12.5;
    p.memory = 64ull << 20;
    std::vector<std::int32_t> killed;
    list->onKill = [&](const ProcInfo& process) { killed.push_back(process.pid); };
    list->setContent({p}, SortMode::cpu);
    EXPECT_EQ(accessible(list->list())->role(), QAccessible::List);

    ProcessRow* row = list->rowFor(4321);
    QAccessibleInterface* item = accessible(row);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name), "worker, PID 4321");
    EXPECT_EQ(item->text(QAccessible::Description), "CPU 12%, память 64 МБ");
    EXPECT_TRUE(item->state().selected);  // the first row is the list's selection
    QAccessibleInterface* kill = accessible(row->killButton());
    EXPECT_EQ(kill->role(), QAccessible::Button);
    EXPECT_EQ(kill->text(QAccessible::Name), "Завершить «worker»");
    EXPECT_FALSE(kill->state().invisible);
    EXPECT_TRUE(accessible(row->confirmButton())->state().invisible);

    // The kill button's press asks; the row reads its question, the answers appear.
    row->killButton()->click();
    EXPECT_TRUE(row->isConfirming());
    EXPECT_EQ(item->text(QAccessible::Name), "Завершить «worker»?");
    EXPECT_TRUE(kill->state().invisible);
    EXPECT_EQ(accessible(row->confirmButton())->text(QAccessible::Name), "Завершить");
    EXPECT_EQ(accessible(row->cancelButton())->text(QAccessible::Name), "Отмена");
    EXPECT_FALSE(accessible(row->cancelButton())->state().invisible);
    row->cancelButton()->click();
    EXPECT_FALSE(row->isConfirming());
    EXPECT_TRUE(killed.empty());
    row->killButton()->click();
    row->confirmButton()->click();
    EXPECT_EQ(killed, std::vector<std::int32_t>{4321});
}

// A full list makes no row buttons until a reader asks for a row's children; the row then
// has the same three as one made with them, in its present state (here: asked by the keys).
TEST_F(AccessibilityTest, ARowMakesItsButtonsWhenAReaderFirstAsksForThem) {
    panel->show();
    ProcessListView* list = panel->processList();
    std::vector<ProcInfo> processes;
    // The load falls as the pid rises, from 60 for pid 100 to 1 for pid 159, so the processes are
    // handed over already in CPU order.
    for (std::int32_t pid = 100; pid < 160; ++pid) {
        ProcInfo p;
        p.pid = pid;
        p.name = "task" + std::to_string(pid);
        p.cpu = 160 - pid;
        processes.push_back(p);
    }
    list->setContent(processes, SortMode::cpu);
    // Fatal, because with an empty order the loop below would pass without looking at a single
    // row.
    ASSERT_EQ(list->rowOrder().size(), 60u);
    for (const std::int32_t pid : list->rowOrder()) {
        EXPECT_FALSE(list->rowFor(pid)->hasAccessibleButtons()) << pid;
        // Looks for real button widgets as well, so the flag alone cannot satisfy the test.
        EXPECT_TRUE(list->rowFor(pid)->findChildren<QAbstractButton*>().isEmpty()) << pid;
    }
    // The reader's tree of the list does not make them: only a row's own children do.
    QAccessibleInterface* tree = accessible(list->list());
    // Counting the list's children visits the list level only; row 100 must still be without
    // buttons afterwards.
    ASSERT_EQ(tree->childCount(), 60);
    EXPECT_FALSE(list->rowFor(100)->hasAccessibleButtons());

    ProcessRow* row = list->rowFor(101);
    // The question is put before the row has buttons, so those made later must take their
    // visibility from the row: the kill button starts invisible and the two answers visible.
    row->setConfirming(true);  // Delete on the selected row asks without any button
    QAccessibleInterface* item = accessible(row);
    // Asking for the count is what makes the buttons. The neighbouring row 102, which nobody
    // asked, must stay without them.
    ASSERT_EQ(item->childCount(), 3);
    EXPECT_TRUE(row->hasAccessibleButtons());
    EXPECT_FALSE(list->rowFor(102)->hasAccessibleButtons());
    const auto button = [&](int index) { return item->child(index); };
    EXPECT_EQ(button(0)->role(), QAccessible::Button);
    EXPECT_EQ(button(0)->text(QAccessible::Name), "Завершить «task101»");
    EXPECT_TRUE(button(0)->state().invisible);
    EXPECT_EQ(button(1)->text(QAccessible::Name), "Завершить");
    EXPECT_FALSE(button(1)->state().invisible);
    EXPECT_EQ(button(2)->text(QAccessible::Name), "Отмена");
    EXPECT_FALSE(button(2)->state().invisible);
    // Child and index must be inverse to each other, or a reader moving between siblings would
    // lose its place.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(item->indexOfChild(button(i)), i);
    // The interface gives screen coordinates, while the row keeps a fractional rectangle in its
    // own. toAlignedRect() rounds the top left corner down, so a left edge of 10.4 would become 10
    // before it is mapped to the screen.
    EXPECT_EQ(button(1)->rect().topLeft(),
              row->mapToGlobal(row->confirmButtonRect().toAlignedRect().topLeft()));
    // The reader's press answers as the pointer's would.
    row->cancelButton()->click();
    // The buttons were made while the question was open, so this also checks that they follow a
    // later change of state.
    EXPECT_FALSE(row->isConfirming());
    EXPECT_FALSE(button(0)->state().invisible);
    EXPECT_TRUE(button(2)->state().invisible);
}

TEST_F(AccessibilityTest, TheListHoldsTheShownRowsInTheirOrderAndNoSpareOnes) {
    panel->show();
    ProcessListView* list = panel->processList();
    const auto process = [](std::int32_t pid, double cpu) {
        ProcInfo p;
        p.pid = pid;
        p.name = "p" + std::to_string(pid);
        p.cpu = cpu;
        return p;
    };
    // Collects the objects behind the list's children in the order a reader meets them, and checks
    // on the way that each child's index leads back to it.
    const auto items = [&] {
        QAccessibleInterface* tree = accessible(list->list());
        std::vector<QObject*> objects;
        for (int i = 0; i < tree->childCount(); ++i) {
            objects.push_back(tree->child(i)->object());
            EXPECT_EQ(tree->indexOfChild(tree->child(i)), i);
        }
        return objects;
    };
    EXPECT_EQ(items().size(), 1u);  // the scanning state
    list->setContent({process(1, 5), process(2, 9), process(3, 1)}, SortMode::cpu);
    // Two processes went, one came, and the order changed: a row waits, hidden.
    list->setContent({process(4, 50), process(2, 9)}, SortMode::cpu);
    // Pids 1 and 3 went and 4 came, so three rows had been needed before and two are now. The tree
    // must give just those two, with 4 ahead of 2.
    EXPECT_EQ(items(), (std::vector<QObject*>{list->rowFor(4), list->rowFor(2)}));
    EXPECT_EQ(accessible(list->rowFor(2))->parent()->object(), list->list());
    list->setContent({}, SortMode::cpu);
    // An emptied list has one child again, a plain text in place of the rows. The size is asserted
    // first because the next line indexes the result.
    ASSERT_EQ(items().size(), 1u);
    EXPECT_EQ(accessible(static_cast<QWidget*>(items()[0]))->role(), QAccessible::StaticText);
}

TEST_F(AccessibilityTest, TheToastIsAnAlertReadingItsMessage) {
    panel->show();
    store->showMessage("«x» завершён", false);
    QCoreApplication::processEvents();
    QAccessibleInterface* toast = accessible(panel->toast());
    EXPECT_EQ(toast->role(), QAccessible::AlertMessage);
    EXPECT_EQ(toast->text(QAccessible::Name), "«x» завершён");
    EXPECT_FALSE(toast->state().invisible);

    // Once it has gone, nothing of it stays for a reader to find.
    loop.advance(std::chrono::seconds(3));
    ASSERT_FALSE(store->message());
    QCoreApplication::processEvents();
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel->toast()->isHidden(); }, 2000));
    EXPECT_EQ(accessible(panel->toast())->text(QAccessible::Name), "");
}

// ---- Light and dark ---------------------------------------------------------------------

TEST(Looks, BothLooksFromOneTableAndLabelsFollowAChange) {
    // Must be taken before any look is applied, as the end of the test compares the restored
    // window colour with it.
    const QPalette before = QApplication::palette();
    // These two judge a palette passed in and change nothing in the application; isDark() without
    // an argument, used below, judges the look in force.
    EXPECT_TRUE(tk::isDark(tk::palette(tk::Look::dark)));
    EXPECT_FALSE(tk::isDark(tk::palette(tk::Look::light)));
    QWidget window;  // a label in a window, as every label of the panel is
    QLabel* label = tk::makeLabel("x", tk::font(10), tk::Level::primary, &window);
    window.show();
    // The change reaches the widgets as an event of the loop, as in the running application.
    const auto applyLook = [](std::optional<tk::Look> look) {
        tk::applyLook(look);
        QCoreApplication::processEvents();
    };
    applyLook(tk::Look::dark);
    EXPECT_TRUE(tk::isDark());
    // Lightness runs from 0 to 255. Loose bounds are enough to tell light text from dark and leave
    // the exact shades free to change.
    EXPECT_GT(label->palette().color(QPalette::WindowText).lightness(), 200);
    EXPECT_EQ(tk::accent(), tk::system(tk::Tint::blue, true));
    applyLook(tk::Look::light);
    EXPECT_LT(label->palette().color(QPalette::WindowText).lightness(), 60);
    // Dark is applied once more so that the step to no preference has a look to undo.
    applyLook(tk::Look::dark);
    applyLook(std::nullopt);  // no preference: the platform's palette again
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), before.color(QPalette::Window));
    EXPECT_EQ(label->palette().color(QPalette::WindowText), tk::label(tk::Level::primary));
}

// ---- Contrast ------------------------------------------------------------------------------

TEST(Contrast, RatiosAsTheWebGuidelinesCountThem) {
    EXPECT_NEAR(tk::contrastRatio(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(tk::contrastRatio(Qt::white, Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(tk::contrastRatio(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
    // Either way round; a translucent colour counts as what it shows.
    EXPECT_NEAR(tk::contrastRatio(Qt::white, QColor(0x77, 0x77, 0x77)), 4.48, 0.01);
    EXPECT_NEAR(tk::contrastRatio(QColor(0, 0, 0, 0), Qt::white), 1.0, 1e-9);
    EXPECT_NEAR(tk::contrastRatio(QColor(0, 0, 0, 136), Qt::white), 4.48, 0.03);
}

// Every colour pair of the table, in both looks, standard and high contrast.
TEST(Contrast, EveryPairOfTheTableReachesItsFigureInEachLook) {
    for (const tk::Look look : {tk::Look::light, tk::Look::dark}) {
        for (const tk::Contrast contrast : {tk::Contrast::standard, tk::Contrast::high}) {
            const auto pairs = tk::colourPairs(look, contrast);
            EXPECT_GE(pairs.size(), contrast == tk::Contrast::high ? 20u : 10u);
            for (const tk::ColourPair& pair : pairs)
                EXPECT_GE(tk::contrastRatio(pair.colour, pair.background), pair.least)
                    << pair.what << (look == tk::Look::dark ? ", dark" : ", light")
                    << (contrast == tk::Contrast::high ? ", high contrast" : "");
        }
    }
}

// The looks as the widgets draw them: the greatest contrast any pixel of `area` reaches
// against `background`.
double strongestContrast(const QImage& image, const QRect& area, const QColor& background) {
    double best = 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            best = std::max(best, tk::contrastRatio(image.pixelColor(x, y), background));
    return best;
}

class LookSwitch : public ::testing::Test {
  protected:
    void TearDown() override {
        tk::applyContrast(tk::Contrast::standard);
        tk::applyLook(std::nullopt);
        QCoreApplication::processEvents();
    }
    static void apply(tk::Look look, tk::Contrast contrast = tk::Contrast::standard) {
        tk::applyLook(look);
        tk::applyContrast(contrast);
        QCoreApplication::processEvents();
    }
    // The widget drawn on its window's colour, as on screen.
    static QImage drawn(QWidget* widget) {
        QImage image(widget->size(), QImage::Format_ARGB32);
        image.fill(QApplication::palette().color(QPalette::Window));
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    }
};

// A process without an icon of its own shows the gear in the text colour of the look it is
// shown in, also after a switch while its row was on screen.
TEST_F(LookSwitch, TheGearOfARowFollowsTheLook) {
    apply(tk::Look::light);
    ProcessRow row;
    ProcInfo process;
    process.pid = 77;
    process.name = "iconless";
    row.setProcess(process, SortMode::cpu, {});
    row.resize(376, ProcessRow::rowHeight);
    row.show();
    for (const tk::Look look : {tk::Look::dark, tk::Look::light, tk::Look::dark}) {
        for (const tk::Contrast contrast : {tk::Contrast::standard, tk::Contrast::high}) {
            apply(look, contrast);
            const QImage image = drawn(&row);
            const QRect icon(8, (ProcessRow::rowHeight - 17) / 2, 17, 17);
            EXPECT_GE(
                strongestContrast(image, icon, QApplication::palette().color(QPalette::Window)),
                3.0)
                << (look == tk::Look::dark ? "dark" : "light");
        }
    }
}

// The unchecked box is seen in both looks: its border at 3:1 against the window.
TEST_F(LookSwitch, TheUncheckedBoxIsSeenInBothLooks) {
    struct NoLogin final : LoginItem {
        bool isEnabled() override { return false; }
        bool setEnabled(bool) override { return true; }
        std::string folder() override { return "/x"; }
    } login;
    for (const tk::Look look : {tk::Look::light, tk::Look::dark}) {
        apply(look);
        SettingsView view(login, {}, {});
        view.show();
        QCoreApplication::processEvents();
        QCheckBox* box = view.checkbox();
        ASSERT_FALSE(box->isChecked());
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QImage image = drawn(box);
        EXPECT_GE(
            strongestContrast(image, indicator, QApplication::palette().color(QPalette::Window)),
            3.0)
            << (look == tk::Look::dark ? "dark" : "light");
    }
}

// High contrast follows the desktop both ways, in the look already chosen; the labels' inks
// are mixed again.
TEST_F(LookSwitch, HighContrastComesAndGoesInTheChosenLook) {
    apply(tk::Look::dark);
    QWidget window;
    QLabel* label = tk::makeLabel("x", tk::font(10), tk::Level::tertiary, &window);
    window.show();
    const QColor standard = label->palette().color(QPalette::WindowText);
    apply(tk::Look::dark, tk::Contrast::high);
    EXPECT_TRUE(tk::isDark());
    const QColor high = label->palette().color(QPalette::WindowText);
    EXPECT_GE(tk::contrastRatio(high, QApplication::palette().color(QPalette::Window)), 7.0);
    EXPECT_LT(tk::contrastRatio(standard, QApplication::palette().color(QPalette::Window)), 7.0);
    apply(tk::Look::dark, tk::Contrast::standard);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), standard);
}

TEST(AppearancePortal, ColorSchemeValuesAndTheirLooks) {
    EXPECT_EQ(lookForColorScheme(1u), tk::Look::dark);
    EXPECT_EQ(lookForColorScheme(2u), tk::Look::light);
    EXPECT_EQ(lookForColorScheme(0u), std::nullopt);
    // A number outside the known ones counts as no preference, just like 0 or no value at all; it
    // is not an error.
    EXPECT_EQ(lookForColorScheme(7u), std::nullopt);
    EXPECT_EQ(lookForColorScheme(std::nullopt), std::nullopt);

    const auto wrap = [](QVariant v) { return QVariant::fromValue(QDBusVariant(v)); };
    EXPECT_EQ(colorSchemeValue(QVariant(1u)), 1u);              // SettingChanged
    EXPECT_EQ(colorSchemeValue(wrap(wrap(QVariant(2u)))), 2u);  // Read: a variant in a variant
    // A string is not converted to a scheme, even one that names a look.
    EXPECT_EQ(colorSchemeValue(wrap(QVariant("dark"))), std::nullopt);
    EXPECT_EQ(colorSchemeValue(QVariant(1)), std::nullopt);  // a signed number: not the key's type
    EXPECT_EQ(colorSchemeValue(QVariant()), std::nullopt);
    // The innermost value is a valid 1, so the ten layers alone make the result absent: unwrapping
    // is bounded, though it must reach through the two layers tested above.
    QVariant deep(1u);
    for (int i = 0; i < 10; ++i) deep = wrap(deep);
    EXPECT_EQ(colorSchemeValue(deep), std::nullopt);
}

}  // namespace
}  // namespace zorvik
