#pragma once

#include <QAbstractButton>
#include <QIcon>
#include <QWidget>
#include <functional>
#include <memory>

#include "processes/ProcInfo.h"
#include "processes/SortMode.h"
#include "sampling/ProcessGroups.h"
#include "views/PanelPresentation.h"

class QMenu;

namespace zorvik {

// One line of the process list: icon, name, PID, CPU share, memory or disk rate, and the
// kill button. Killing takes two steps inside the row: the kill button (or the context menu)
// turns it into a confirmation line, and only its "Завершить" calls onKill.
//
// The list keeps one row per pid, so hovering and confirming survive refreshes and re-sorts.
//
// For screen readers the row is a list item named by its figures (its question while it
// confirms), and its buttons are real buttons: the kill button «Завершить «NAME»», and in the
// confirmation "Завершить" and "Отмена". They take no pointer input (the row handles that)
// and no focus (the list's keys do). They are made when first asked for (a screen reader
// reading the row's children, or a caller): the list's sixty rows hold no three widgets each
// that nothing reads.
//
// A confirmation belongs to the process (pid and start time): a row whose pid passed to
// another process drops it, so "Завершить" kills the process the question named.
class ProcessRow final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int rowHeight = 30;

    explicit ProcessRow(QWidget* parent = nullptr);

    // The process shown, the mode that picks the second figure, and what "Завершить" calls.
    void setProcess(const ProcInfo& process, SortMode mode, std::function<void()> onKill);
    const ProcInfo& process() const { return process_; }
    // Another machine's process group instead, on the list's row id `id`: its name, process
    // count and figures, and nothing to end, copy or show (no kill button, no menu). A row
    // shows processes or groups for its whole life.
    void setGroup(const ProcessGroup& group, std::int32_t id, SortMode mode);
    bool isGroup() const { return group_.has_value(); }

    // Whether the pointer is over the row; the list that owns the row decides.
    bool isHovering() const { return hovering_; }
    bool isConfirming() const { return confirming_; }
    void setHovering(bool hovering);
    void setConfirming(bool confirming);
    // Kills: what the confirmation's "Завершить" does.
    void confirm();

    // The list's selected row; `focused` while the list has the keyboard focus, `ring` while
    // the focus is shown (drawn as a ring of the accent colour).
    void setSelected(bool selected, bool focused, bool ring);
    bool isSelected() const { return selected_; }
    // Read from the list itself: whatever order Qt's focus events came in (a popup opened by a
    // click sends them otherwise than a window), the row holds the focus exactly while it is
    // selected and the list has the focus.
    bool hasListFocus() const { return selected_ && parentWidget() && parentWidget()->hasFocus(); }
    bool showsFocusRing() const { return hasListFocus() && ring_; }
    // Tells screen readers that the row has the focus (while it has it).
    void announceFocus();

    // The buttons screen readers see, made at the first call.
    QAbstractButton* killButton() const;
    QAbstractButton* confirmButton() const;
    QAbstractButton* cancelButton() const;
    // Whether they were made yet.
    bool hasAccessibleButtons() const { return killButton_ != nullptr; }

    // Where the buttons are, in row coordinates: the kill button in the normal line, the
    // two answers in the confirmation line.
    QRectF killButtonRect() const;
    QRectF confirmButtonRect() const;
    QRectF cancelButtonRect() const;

    // The context menu's items for this process; the caller owns the menu.
    std::unique_ptr<QMenu> makeContextMenu();
    // Called with a text for the person when an item of the menu could not do its work (also
    // after the row has gone: the menu holds a copy).
    std::function<void(const QString&)> onProblem;

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

  private:
    enum class Target { none, kill, confirm, cancel };
    Target targetAt(QPointF point) const;
    void paintNormal(QPainter& painter, const QRectF& content);
    void paintConfirmation(QPainter& painter, const QRectF& content);
    QRectF contentRect() const;
    // The accessible texts and the buttons' places follow the process and the state.
    void updateAccessibleParts();
    // Makes the three buttons unless they are there.
    void makeAccessibleButtons() const;

    ProcInfo process_;
    std::optional<ProcessGroup> group_;
    SortMode mode_ = SortMode::cpu;
    RowFigures figures_;
    QIcon icon_;
    std::function<void()> onKill_;
    bool hovering_ = false;
    bool confirming_ = false;
    bool selected_ = false;
    bool focused_ = false;
    bool ring_ = false;
    Target pressed_ = Target::none;
    mutable QAbstractButton* killButton_ = nullptr;
    mutable QAbstractButton* confirmButton_ = nullptr;
    mutable QAbstractButton* cancelButton_ = nullptr;
};

// The process's PID on the clipboard, digits only.
void copyPid(std::int32_t pid);

// What a person reads when no file manager could show the file.
inline constexpr const char* revealFailedText = "Не удалось открыть файловый менеджер";

// Shows the file selected in the desktop's file manager, or opens its folder with the
// desktop's handler (xdg-open); when neither can, calls `onFailure` once. Prints nothing.
void revealInFileManager(const QString& path, std::function<void()> onFailure = {});

}  // namespace zorvik
