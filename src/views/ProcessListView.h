#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "processes/ProcInfo.h"
#include "processes/SortMode.h"
#include "sampling/ProcessGroups.h"

class QKeyEvent;
class QScrollArea;

namespace zorvik {

class ProcessRow;
class ColumnHeader;
class RowsCanvas;
class EmptyState;

// The lower half of the panel: "Процессы" with the sort chips, the column captions and a
// scrolling list of process rows (or the scanning state while the list is empty).
// Rows are kept per pid, so a row's confirmation follows its process; the row of a pid that
// left the list, its state dropped, shows the next new pid (processes come and go all the
// time: the list makes no widgets for them once it has enough). The hover highlight
// belongs to the place: after every change of the list, a scroll, the pointer crossing a row
// and the panel opening, exactly the row under the pointer is highlighted, or none.
//
// The keyboard: the chips are a group of radio buttons (Left/Right choose); the list is one
// stop of the Tab chain with a selected row (Up/Down, Home/End, Page Up/Down); Enter or
// Delete asks the row's confirmation, Enter confirms it and Escape cancels it; the Menu key
// or Shift+F10 opens the row's menu at the row and Ctrl+C copies its PID. The selected row
// follows its pid through refreshes; when its process goes, the row now at its place is
// selected. The keyboard acts only on a row the person sees: a key that moves the selection
// scrolls its row into view, and one that acts on the row (Delete, Enter, the menu) scrolls it
// in first; Enter on a confirmation scrolled out of view only brings it back, it kills
// nothing. Every opening of the panel starts at the top of the list, the first row selected.
class ProcessListView final : public QWidget {
    Q_OBJECT
  public:
    // The list area's height when the screen has room, and the fewest rows it keeps on a
    // short screen (the rest of the panel has fixed heights).
    static constexpr int listHeight = 348;
    static constexpr int fewestRows = 3;
    static int minimumListHeight();

    explicit ProcessListView(QWidget* parent = nullptr);
    ~ProcessListView() override;

    // Called with the chip's mode when a sort chip is pressed (also the selected one).
    std::function<void(SortMode)> onSort;
    // Called with a row's process when its kill is confirmed.
    std::function<void(const ProcInfo&)> onKill;
    // Called with a text for the person when a row's menu item could not do its work.
    std::function<void(const QString&)> onProblem;

    // The list to show, in order, and the mode it is sorted by.
    void setContent(const std::vector<ProcInfo>& processes, SortMode mode);
    // Another machine's process groups instead, in order: rows without PID, kill or menu,
    // each kept per group name (a name gets its row id while it stays listed). A list shows
    // processes or groups for its whole life.
    void setGroups(const std::vector<ProcessGroup>& groups, SortMode mode);

    SortMode mode() const { return mode_; }
    QAbstractButton* sortChip(SortMode mode) const;
    QString secondCaption() const;
    ProcessRow* rowFor(std::int32_t pid) const;
    // The list's keyboard stop (the rows' parent), and the selected row's process.
    QWidget* list() const;
    std::optional<std::int32_t> selectedPid() const { return selectedPid_; }
    std::vector<std::int32_t> rowOrder() const;
    bool isShowingEmptyState() const;
    // Where the scanning state sits in the scrolled content.
    QRect emptyStateGeometry() const;
    // The list area's current height.
    int listAreaHeight() const;
    // Whether the pid's row lies wholly inside the list area's view.
    bool isRowInView(std::int32_t pid) const;
    // The list scrolled to its top with the first row selected: how every opening starts.
    void startAtTop();
    // Tells screen readers again that the selected row has the focus, while the list has it.
    void announceSelectedRow();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Highlights the row under the pointer and no other.
    void updateHover();
    void layoutRows();
    // Shows `processes` in order, one row per pid, each row filled by `fill`.
    void showRows(const std::vector<ProcInfo>& processes, SortMode mode,
                  const std::function<void(ProcessRow*, const ProcInfo&)>& fill);
    // A row for a pid new to the list: a spare one when there is one.
    ProcessRow* takeRow();
    // Hides the row of a pid that left the list, its state dropped, and keeps it spare.
    void releaseRow(ProcessRow* row);
    // Selects the row at `index` of the order (clamped), showing the focus ring.
    void select(int index);
    int selectedIndex() const;
    ProcessRow* selectedRow() const;
    // Tells every row whether it is selected and whether the list has the focus.
    void updateSelection();
    bool handleListKey(QKeyEvent* event);
    void openRowMenu(ProcessRow* row);
    // Scrolls the row wholly into view; whether it was already there.
    bool bringIntoView(ProcessRow* row);

    SortMode mode_ = SortMode::cpu;
    // A chip just checked by a press: the press's own click then sorts no second time.
    bool sortedByToggle_ = false;
    std::vector<QAbstractButton*> chips_;
    ColumnHeader* columnHeader_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    RowsCanvas* canvas_ = nullptr;
    EmptyState* emptyState_ = nullptr;
    std::unordered_map<std::int32_t, ProcessRow*> rows_;
    std::unordered_map<std::string, std::int32_t> groupIds_;  // the listed groups' row ids
    std::int32_t lastGroupId_ = 0;
    std::vector<ProcessRow*> spareRows_;  // hidden, for the next new pids
    std::vector<ProcessRow*> order_;
    ProcessRow* hovered_ = nullptr;
    std::optional<std::int32_t> selectedPid_;
    int selectedPlace_ = 0;  // where the selected row was, for when its process goes
    bool ringShown_ = false;
};

}  // namespace zorvik
