// Another machine's panel: its process groups in the list's place, with no PID, kill or menu,
// and the line that says why when there are none.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include "store/ManualRunLoop.h"
#include "support/FakeHost.h"
#include "support/ScriptedSource.h"
#include "views/GroupPresentation.h"
#include "views/PanelView.h"
#include "views/ProcessListView.h"
#include "views/ProcessRow.h"

namespace zorvik {
namespace {

using testing::ScriptedSource;

// A group with its figures known. The disk rate is set to a known zero, unlike unknown() below,
// which sets nothing but the name.
ProcessGroup group(std::string name, std::uint32_t count, double cpu, std::uint64_t memory) {
    ProcessGroup g;
    g.name = std::move(name);
    g.count = count;
    g.cpu = cpu;
    g.memory = memory;
    g.diskPerSec = 0;
    return g;
}

// A panel whose store reads from a scripted source under the name web1. No reading arrives by
// itself: a test hands one over with deliver() and then looks at the rows or at the absence line.
class GroupListTest : public ::testing::Test {
  protected:
    // Starting the store and announcing the opening come first, so a request for groups is already
    // waiting when a test calls deliver().
    void SetUp() override {
        store->start();
        store->panelWillOpen();
        panel->show();
    }
    // Answers the latest request, so at least one must have been made. The panel rebuilds from the
    // event loop and not inside the callback, which is why events are processed before the test
    // looks.
    void deliver(ProcessGroups groups) {
        MachineFigures figures;
        figures.groups = std::move(groups);
        source.pending.back()(std::move(figures));
        QApplication::processEvents();
    }
    // Names from the top row down. A group has no PID, so the ids in rowOrder() serve only to find
    // its row.
    std::vector<std::string> shownNames() const {
        std::vector<std::string> names;
        for (const std::int32_t id : panel->processList()->rowOrder())
            names.push_back(panel->processList()->rowFor(id)->process().name);
        return names;
    }
    // Looked up by object name, which finds the label while it is hidden too, so tests can check
    // both states.
    QLabel* absenceLine() const {
        return panel->findChild<QLabel*>(QStringLiteral("processListAbsent"));
    }

    testing::FakeHost host;
    ManualRunLoop loop;
    ScriptedSource source;
    // Members are built in the order they are declared: the store needs host, loop and source, and
    // the panel needs the store. Destruction runs the other way, the panel first.
    std::shared_ptr<MonitorStore> store =
        MonitorStore::create(host, loop, source, {"web1.lan:9100", "web1"});
    std::unique_ptr<PanelView> panel = std::make_unique<PanelView>(store, PanelActions{});
};

TEST_F(GroupListTest, ListsTheGroupsSortedByTheChosenChip) {
    ASSERT_EQ(source.groupsAsked.back(), SortMode::cpu);  // asked for at the opening
    // The two orders are opposite: small leads by CPU with 90 against 2, large leads by memory
    // with 900 MiB against 10 MiB.
    deliver({{group("small", 1, 90, 10 << 20), group("large", 21, 2, 900 << 20)}, ""});
    ASSERT_FALSE(panel->processList()->isHidden());
    EXPECT_TRUE(absenceLine()->isHidden());
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"small", "large"}));
    panel->processList()->sortChip(SortMode::memory)->click();
    QApplication::processEvents();
    EXPECT_EQ(store->sortMode(), SortMode::memory);
    // Nothing was delivered since the click, so the new order comes from sorting the groups
    // already held.
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"large", "small"}));
    // The next reading brings the leading groups by memory.
    loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(source.groupsAsked.back(), SortMode::memory);
}

TEST_F(GroupListTest, ARowSaysItIsAGroupOfTheOtherMachineWithNothingToEnd) {
    deliver({{group("nginx", 4, 12.4, 240 << 20)}, ""});
    ProcessListView* list = panel->processList();
    ASSERT_EQ(list->rowOrder().size(), 1u);
    ProcessRow* row = list->rowFor(list->rowOrder()[0]);
    EXPECT_TRUE(row->isGroup());
    QAccessibleInterface* list_ = QAccessible::queryAccessibleInterface(list->list());
    EXPECT_EQ(list_->text(QAccessible::Name), QString::fromUtf8(groupListName));
    QAccessibleInterface* item = QAccessible::queryAccessibleInterface(row);
    EXPECT_EQ(item->role(), QAccessible::ListItem);
    EXPECT_EQ(item->text(QAccessible::Name),
              "nginx, 4 процесса, группа процессов другого компьютера");
    // 12.4 is read as 12% and 240 << 20 bytes as 240 МБ. The closing words tell a listener that
    // the row offers no way to end anything.
    EXPECT_EQ(item->text(QAccessible::Description), "CPU 12%, память 240 МБ, завершить нельзя");
    EXPECT_TRUE(item->state().selectable);
    EXPECT_TRUE(item->state().focusable);
    EXPECT_EQ(item->childCount(), 0);  // no kill button
    EXPECT_EQ(row->killButton(), nullptr);

    // The keys that end, copy or open the menu of a process do nothing on a group.
    QApplication::clipboard()->setText(QStringLiteral("untouched"));
    list->list()->setFocus();
    // The checks run after every key and print it, so a failure names the key that caused it.
    for (const auto& [key, modifiers] :
         {std::pair{Qt::Key_Delete, Qt::NoModifier}, std::pair{Qt::Key_Return, Qt::NoModifier},
          std::pair{Qt::Key_C, Qt::ControlModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
        QTest::keyClick(list->list(), key, modifiers);
        EXPECT_FALSE(row->isConfirming()) << key;
        EXPECT_EQ(QApplication::activePopupWidget(), nullptr) << key;
    }
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("untouched"));
    // Sent straight to the row, so the answer is known as soon as sendEvent() returns.
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(5, 5), row->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(row, &menu);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    // A press where a process row's kill button is asks nothing.
    QTest::mouseClick(row, Qt::LeftButton, {}, row->killButtonRect().center().toPoint());
    EXPECT_FALSE(row->isConfirming());
}

TEST_F(GroupListTest, ARowKeepsItsPlaceForItsGroupThroughRefreshes) {
    deliver({{group("a", 1, 50, 1), group("b", 1, 40, 1)}, ""});
    ProcessListView* list = panel->processList();
    // With 50 against 40, b is the second row. Its id is kept to see whether it still means b
    // after the next reading.
    const std::int32_t b = list->rowOrder()[1];
    deliver({{group("b", 2, 60, 1), group("c", 1, 10, 1)}, ""});
    ASSERT_EQ(list->rowOrder().size(), 2u);
    // Now b leads with 60 against 10, while a has gone and c is new. The id moved with the group
    // and was not handed to whichever group took the second place.
    EXPECT_EQ(list->rowOrder()[0], b);
    EXPECT_EQ(list->rowFor(b)->process().name, "b");
    EXPECT_EQ(shownNames(), (std::vector<std::string>{"b", "c"}));
}

TEST_F(GroupListTest, WithoutGroupsTheLineSaysWhy) {
    // An empty list comes with its reason, and that string is shown word for word. The other
    // deliveries pass an empty reason along with their groups.
    deliver({{}, "Нет данных о процессах: установите prometheus-process-exporter"});
    EXPECT_TRUE(panel->processList()->isHidden());
    ASSERT_FALSE(absenceLine()->isHidden());
    EXPECT_EQ(absenceLine()->text(),
              QStringLiteral("Нет данных о процессах: установите prometheus-process-exporter"));
    EXPECT_EQ(absenceLine()->accessibleName(), absenceLine()->text());
    // They come back: the list with them.
    deliver({{group("a", 1, 50, 1)}, ""});
    EXPECT_FALSE(panel->processList()->isHidden());
    EXPECT_TRUE(absenceLine()->isHidden());
}

struct WordsCase {
    // Becomes the end of the test's name, so it must be unique and made of letters, digits or
    // underscores, with no spaces.
    const char* label;
    ProcessGroup group;
    // Decides which second figure the description may mention.
    SortMode mode;
    std::string name;
    std::string description;
    std::string countLine;
};

class GroupWords : public ::testing::TestWithParam<WordsCase> {};

TEST_P(GroupWords, ReadAsShown) {
    const WordsCase& c = GetParam();
    EXPECT_EQ(groupAccessibleName(c.group), c.name);
    EXPECT_EQ(groupAccessibleDescription(c.group, c.mode), c.description);
    EXPECT_EQ(groupCountLine(c.group), c.countLine);
}

// A group of which only the name is known. The other fields keep their defaults, which the wording
// functions must treat as unknown.
ProcessGroup unknown(std::string name) {
    ProcessGroup g;
    g.name = std::move(name);
    return g;
}

// The count takes the Russian plural form: 1 процесс, 5 процессов, and 4 процесса in the row test
// above. 0.4 is read as 0%. Sorted by disk, the memory of dd is left out and its zero disk rate is
// not read either. With nothing known, the count drops out of the name, and the CPU and the count
// line show a dash.
INSTANTIATE_TEST_SUITE_P(
    Cases, GroupWords,
    ::testing::Values(WordsCase{"Full", group("sshd", 1, 0.4, 8 << 20), SortMode::cpu,
                                "sshd, 1 процесс, группа процессов другого компьютера",
                                "CPU 0%, память 8 МБ, завершить нельзя", "1 процесс"},
                      WordsCase{"Disk", group("dd", 5, 3, 1 << 20), SortMode::disk,
                                "dd, 5 процессов, группа процессов другого компьютера",
                                "CPU 3%, завершить нельзя", "5 процессов"},
                      WordsCase{"NothingKnown", unknown("x"), SortMode::memory,
                                "x, группа процессов другого компьютера", "CPU —, завершить нельзя",
                                "—"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace zorvik
