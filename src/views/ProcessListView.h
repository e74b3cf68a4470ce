#pragma once

#include <QAbstractButton>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "processes/ProcInfo.h"
#include "processes/SortMode.h"

class QScrollArea;

namespace zorvik {

class ProcessRow;
class ColumnHeader;
class RowsCanvas;
class EmptyState;

// The lower half of the panel: "Процессы" with the sort chips, the column captions and a
// scrolling list of process rows (or the scanning state while the list is empty).
// Rows are kept per pid, so a row's confirmation follows its process. The hover highlight
// belongs to the place: after every change of the list, a scroll, the pointer crossing a row
// and the panel opening, exactly the row under the pointer is highlighted, or none.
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

    // The list to show, in order, and the mode it is sorted by.
    void setContent(const std::vector<ProcInfo>& processes, SortMode mode);

    SortMode mode() const { return mode_; }
    QAbstractButton* sortChip(SortMode mode) const;
    QString secondCaption() const;
    ProcessRow* rowFor(std::int32_t pid) const;
    std::vector<std::int32_t> rowOrder() const;
    bool isShowingEmptyState() const;
    // Where the scanning state sits in the scrolled content.
    QRect emptyStateGeometry() const;
    // The list area's current height.
    int listAreaHeight() const;

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Highlights the row under the pointer and no other.
    void updateHover();
    void layoutRows();

    SortMode mode_ = SortMode::cpu;
    std::vector<QAbstractButton*> chips_;
    ColumnHeader* columnHeader_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    RowsCanvas* canvas_ = nullptr;
    EmptyState* emptyState_ = nullptr;
    std::unordered_map<std::int32_t, ProcessRow*> rows_;
    std::vector<ProcessRow*> order_;
    ProcessRow* hovered_ = nullptr;
};

}  // namespace zorvik
