/*
 * Draws a scrolling list of processes or process groups in the order the caller gives, with sort
 * chips and column captions above it. setContent and setGroups both end in showRows, which matches
 * records to row widgets by pid, reuses hidden spare rows, then has layoutRows place them and
 * updateSelection mark one. The view does not sort: a chip reports the wanted mode through onSort,
 * and the mode given with the next list marks the current chip. Keyboard focus stays on the
 * canvas, whose events reach eventFilter and handleListKey, while hover is worked out from the
 * pointer position whenever rows move.
 */
#include "views/ProcessListView.h"

#include <utility>

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QCursor>
#include <QEvent>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "views/GroupPresentation.h"
#include "views/MetricTile.h"
#include "views/PanelPresentation.h"
#include "views/ProcessRow.h"
#include "views/Toolkit.h"

namespace zorvik {

namespace {

constexpr int listInset = 6;
constexpr int rowSpacing = 1;
// Equal to the side margins of the heading, so the first caption starts right below the heading
// text.
constexpr double sideInset = 14;

// One chip of the sort control.
class SortChip final : public QAbstractButton {
  public:
    SortChip(SortMode mode, QWidget* parent) : QAbstractButton(parent), mode_(mode) {
        setText(QString::fromUtf8(rawValue(mode).data(), rawValue(mode).size()));
        // A radio button for screen readers and the keyboard: Tab stops at the checked chip,
        // Left/Right move to a neighbour and check it.
        setCheckable(true);
        setAutoExclusive(true);
        setCurrent(SortMode::cpu);
    }

    // Called on every chip at each refresh. setChecked can emit toggled, and the handler ignores
    // that because showRows stores the new mode_ first. Qt refuses to uncheck the checked button
    // of an exclusive set, so the old chip is released when the new one is checked, whichever
    // comes first in the loop.
    void setCurrent(SortMode current) {
        setChecked(mode_ == current);
        setFocusPolicy(mode_ == current ? Qt::TabFocus : Qt::NoFocus);
        const ChipStyle style = chipStyle(mode_, current);
        if (style == style_ && !font_.family().isEmpty()) return;
        style_ = style;
        font_ = tk::font(10, style_.semibold ? tk::Weight::semibold : tk::Weight::regular);
        // The chip keeps the semibold width so that selecting it does not shift its neighbours.
        const QFont widest = tk::font(10, tk::Weight::semibold);
        const QFontMetricsF metrics(widest);
        // 9 pixels of padding at each side and 3.5 above and below, rounded up so that the text is
        // not clipped: a text 30.2 wide gives ceil(48.2) = 49.
        setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text()) + 2 * 9)),
                     static_cast<int>(std::ceil(metrics.height() + 2 * 3.5)));
        update();
    }
    const ChipStyle& style() const { return style_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (style_.background.role != ColorRole::clear)
            tk::fillRoundedRect(painter, QRectF(rect()), 5.5, roleColor(style_.background));
        painter.setPen(roleColor(style_.text));
        painter.setFont(font_);
        painter.drawText(rect(), Qt::AlignCenter, text());
        if (hasFocus()) tk::drawFocusRing(painter, QRectF(rect()), 5.5);
    }

  private:
    SortMode mode_;
    ChipStyle style_;
    QFont font_;
};

// The faint track behind the chips.
class SortControl final : public QWidget {
  public:
    explicit SortControl(QWidget* parent) : QWidget(parent) {
        tk::setAccessibleRole(this, QAccessible::Grouping);
        setAccessibleName(QStringLiteral("Сортировка"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(1);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        tk::fillRoundedRect(painter, QRectF(rect()), 7.5, tk::primary(0.06));
    }
};

}  // namespace

// "ПРОЦЕСС", "CPU", "ПАМЯТЬ"/"ДИСК" over the row columns (widths 48, 62, 16, spacing 8).
class ColumnHeader final : public QWidget {
  public:
    explicit ColumnHeader(QWidget* parent)
        : QWidget(parent), font_(tk::font(8, tk::Weight::semibold)) {
        const QFontMetricsF metrics(font_);
        setFixedHeight(static_cast<int>(std::ceil(metrics.height() + 4)));
    }
    // Called on each refresh, so an unchanged caption returns before it causes a repaint.
    void setMode(SortMode mode) {
        const QString caption = QString::fromStdString(secondColumnCaption(mode));
        if (caption == second_) return;
        second_ = caption;
        update();
    }
    const QString& second() const { return second_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(tk::label(tk::Level::tertiary));
        painter.setFont(font_);
        const double lineHeight = height() - 4;  // bottom inset 4
        // The columns are placed from the right edge inwards, and the process caption takes what
        // is left. At a width of 300, right is 286, the last column spans 270 to 286, the second
        // 200 to 262, CPU 144 to 192, and the process caption 14 to 136. In a very narrow view
        // that last width is held at 0 instead of going negative.
        const double right = width() - sideInset;
        const QRectF kill(right - 16, 0, 16, lineHeight);
        const QRectF second(kill.left() - 8 - 62, 0, 62, lineHeight);
        const QRectF cpu(second.left() - 8 - 48, 0, 48, lineHeight);
        const QRectF process(sideInset, 0, std::max(0.0, cpu.left() - 8 - sideInset), lineHeight);
        painter.drawText(process, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("ПРОЦЕСС"));
        painter.drawText(cpu, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("CPU"));
        painter.drawText(second, Qt::AlignRight | Qt::AlignVCenter, second_);
    }

  private:
    QFont font_;
    QString second_ = QStringLiteral("ПАМЯТЬ");
};

// A small spinner and "Сканирование процессов…"; it animates only while shown.
class EmptyState final : public QWidget {
  public:
    explicit EmptyState(QWidget* parent) : QWidget(parent), font_(tk::font(10)) {
        tk::setAccessibleRole(this, QAccessible::StaticText);
        setAccessibleName(text());
        // Twelve steps of 80 ms make one turn in just under a second. Only the spinner's square is
        // repainted at each step, since the text below it does not change.
        timer_.setInterval(80);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] {
            step_ = (step_ + 1) % 12;
            update(spinnerRect().toAlignedRect());
        });
    }
    static QString text() { return QStringLiteral("Сканирование процессов…"); }
    int preferredHeight() const {
        return static_cast<int>(std::ceil(spinnerSide + 6 + QFontMetricsF(font_).height()));
    }

  protected:
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF spinner = spinnerRect();
        const QPointF centre = spinner.center();
        for (int i = 0; i < 12; ++i) {
            // Spoke 0 points straight up, and because y grows downwards the following spokes go
            // clockwise in steps of 30 degrees.
            const double angle = (i * 30.0 - 90.0) * M_PI / 180.0;
            // How many steps ago the bright spot passed this spoke; adding 12 keeps the remainder
            // from going negative. At step 2, spoke 5 has age (2 - 5 + 12) % 12 = 9. Age 0 is
            // drawn with opacity 0.75 and age 11 with 0.2, which gives the fading tail.
            const int age = (step_ - i + 12) % 12;
            QPen pen(tk::primary(0.15 + 0.6 * (1.0 - age / 12.0)), 1.6);
            pen.setCapStyle(Qt::RoundCap);
            painter.setPen(pen);
            const QPointF direction(std::cos(angle), std::sin(angle));
            painter.drawLine(centre + direction * (spinnerSide * 0.25),
                             centre + direction * (spinnerSide * 0.47));
        }
        painter.setPen(tk::label(tk::Level::secondary));
        painter.setFont(font_);
        painter.drawText(QRectF(0, spinner.bottom() + 6, width(), QFontMetricsF(font_).height()),
                         Qt::AlignHCenter | Qt::AlignTop, text());
    }

  private:
    static constexpr double spinnerSide = 16;
    QRectF spinnerRect() const {
        return QRectF((width() - spinnerSide) / 2, 0, spinnerSide, spinnerSide);
    }

    QFont font_;
    QTimer timer_;
    int step_ = 0;
};

// The scrolling list area: as tall as the panel allows, from a few rows up to its full height.
class ListArea final : public QScrollArea {
  public:
    explicit ListArea(QWidget* parent) : QScrollArea(parent) {
        setMinimumHeight(ProcessListView::minimumListHeight());
        setMaximumHeight(ProcessListView::listHeight);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // Asks for the maximum height whatever the content, so the list does not change size as
    // processes come and go. The Preferred policy still lets a layout short of room shrink it down
    // to the minimum.
    QSize sizeHint() const override { return {QScrollArea::sizeHint().width(), maximumHeight()}; }
};

// The scrolled content: rows placed by hand, one after the other.
class RowsCanvas final : public QWidget {
  public:
    // Set by the view to layoutRows. That call sets the canvas's minimum height and so may resize
    // it again, but the height depends on the number of rows alone, so the second pass changes
    // nothing.
    std::function<void()> onResize;
    // What screen readers find in the list: the shown rows in their order, or the scanning
    // state; spare rows are no part of it.
    std::function<std::vector<QWidget*>()> shownItems;
    using QWidget::QWidget;

  protected:
    void resizeEvent(QResizeEvent*) override {
        if (onResize) onResize();
    }
};

namespace {

// Presents the canvas as a list whose children are the widgets shownItems returns. The list is
// asked for anew on every call, so an index is good only until the rows next change.
class ListAccessible final : public QAccessibleWidget {
  public:
    explicit ListAccessible(RowsCanvas* canvas) : QAccessibleWidget(canvas, QAccessible::List) {}
    int childCount() const override { return static_cast<int>(items().size()); }
    QAccessibleInterface* child(int index) const override {
        const auto shown = items();
        return index >= 0 && index < static_cast<int>(shown.size())
                   ? QAccessible::queryAccessibleInterface(shown[static_cast<std::size_t>(index)])
                   : nullptr;
    }
    // The selected row holds the focus within the list.
    QAccessibleInterface* focusChild() const override {
        // The empty state is an item too; the cast gives null for it and it is passed over.
        for (QWidget* item : items()) {
            auto* row = qobject_cast<ProcessRow*>(item);
            if (row && row->hasListFocus()) return QAccessible::queryAccessibleInterface(row);
        }
        return nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto shown = items();
        // A null child is looked up as a null object, which is not among the items, and so yields
        // -1 like any stranger.
        const auto it = std::find(shown.begin(), shown.end(), child ? child->object() : nullptr);
        return it == shown.end() ? -1 : static_cast<int>(it - shown.begin());
    }

  private:
    std::vector<QWidget*> items() const {
        // The cast needs no check because listAccessibleFactory creates this class for a
        // RowsCanvas only.
        const auto* canvas = static_cast<const RowsCanvas*>(widget());
        return canvas->shownItems ? canvas->shownItems() : std::vector<QWidget*>{};
    }
};

// Qt asks installed factories about objects of many kinds; null leaves the others to the remaining
// factories. The class is found by dynamic_cast because RowsCanvas has no Q_OBJECT and therefore
// no class name of its own to compare.
QAccessibleInterface* listAccessibleFactory(const QString&, QObject* object) {
    if (auto* canvas = dynamic_cast<RowsCanvas*>(object)) return new ListAccessible(canvas);
    return nullptr;
}

}  // namespace

ProcessListView::ProcessListView(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Heading: "Процессы" and the sort chips.
    auto* heading = new QHBoxLayout();
    heading->setContentsMargins(14, 12, 14, 8);
    heading->addWidget(tk::makeLabel(QStringLiteral("Процессы"), tk::font(12, tk::Weight::semibold),
                                     tk::Level::primary, this));
    heading->addStretch(1);
    auto* sortControl = new SortControl(this);
    for (const SortMode mode : allSortModes) {
        auto* chip = new SortChip(mode, sortControl);
        sortControl->layout()->addWidget(chip);
        // A chip that becomes checked sorts, however it was checked (a press, the arrow keys, a
        // screen reader's toggle action); a press on the checked chip sorts again.
        connect(chip, &QAbstractButton::toggled, this, [this, mode](bool checked) {
            // Choosing a chip ends here with mode differing from mode_. When showRows marks the
            // current chip instead, mode_ already equals mode, and without this test each change
            // of mode from outside would call onSort again.
            if (!checked || mode == mode_ || !onSort) return;
            // A press emits toggled and then clicked, so the flag tells the clicked handler that
            // this press has sorted already. The queued reset covers a toggle with no click after
            // it: a flag left standing would swallow the next real press.
            sortedByToggle_ = true;
            QMetaObject::invokeMethod(
                this, [this] { sortedByToggle_ = false; }, Qt::QueuedConnection);
            onSort(mode);
        });
        connect(chip, &QAbstractButton::clicked, this, [this, mode] {
            // Reads and clears the flag in one step. A press on the chip that is already checked
            // emits no toggled, so the flag is false and onSort runs.
            if (std::exchange(sortedByToggle_, false)) return;
            if (onSort) onSort(mode);
        });
        chips_.push_back(chip);
    }
    heading->addWidget(sortControl);
    column->addLayout(heading);

    columnHeader_ = new ColumnHeader(this);
    column->addWidget(columnHeader_);

    // The list area, with a thin scroll indicator laid over its right edge so that the
    // row columns stay under their captions.
    scrollArea_ = new ListArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Both built-in bars are off, yet the vertical one still keeps the range and value of the
    // scrolling; the indicator below mirrors it without taking width from the rows.
    scrollArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Makes the canvas follow the viewport's width, and its height when the rows are fewer than
    // fill it. Each such resize reaches layoutRows through onResize.
    scrollArea_->setWidgetResizable(true);
    scrollArea_->setFocusPolicy(Qt::NoFocus);
    scrollArea_->viewport()->setAutoFillBackground(false);
    // The initializer of a static runs once, so several views install the factory a single time.
    // It comes before the canvas exists, so that no default accessible interface can have been
    // made for it.
    static const bool listFactoryInstalled = [] {
        QAccessible::installFactory(listAccessibleFactory);
        return true;
    }();
    (void)listFactoryInstalled;
    // Made without a parent, since setWidget below hands ownership to the scroll area.
    canvas_ = new RowsCanvas();
    canvas_->setAutoFillBackground(false);
    // The canvas is the Tab stop for the whole list; the arrow keys then move the selection
    // between rows.
    canvas_->setFocusPolicy(Qt::TabFocus);
    canvas_->shownItems = [this] {
        std::vector<QWidget*> items(order_.begin(), order_.end());
        // isHidden tells whether the widget itself was hidden, so the answer is right even while
        // the whole panel is not on screen.
        if (emptyState_ && !emptyState_->isHidden()) items.push_back(emptyState_);
        return items;
    };
    canvas_->setAccessibleName(QStringLiteral("Процессы"));
    canvas_->installEventFilter(this);
    canvas_->onResize = [this] { layoutRows(); };
    scrollArea_->setWidget(canvas_);
    column->addWidget(scrollArea_);

    auto* indicator = new QScrollBar(Qt::Vertical, scrollArea_);
    indicator->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{width:6px;background:transparent;margin:2px 0 2px 0;}"
        "QScrollBar::handle:vertical{background:rgba(128,128,128,110);border-radius:3px;"
        "min-height:24px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0;}"
        "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:transparent;}"));
    QScrollBar* inner = scrollArea_->verticalScrollBar();
    // The range changes when the content or the viewport changes height. The indicator is 6 wide
    // and starts 7 from the right, leaving one pixel at the edge; with nothing to scroll, max
    // equals min and it disappears.
    connect(inner, &QScrollBar::rangeChanged, indicator,
            [indicator, inner, this](int min, int max) {
                indicator->setRange(min, max);
                indicator->setPageStep(inner->pageStep());
                indicator->setVisible(max > min);
                indicator->setGeometry(scrollArea_->width() - 7, 0, 6, scrollArea_->height());
                indicator->raise();
            });
    // The two bars drive each other. This does not loop, because setValue with the value already
    // held emits nothing.
    connect(inner, &QScrollBar::valueChanged, indicator, &QScrollBar::setValue);
    // Scrolling moves rows under a pointer that stands still, so the hovered row has to be found
    // again.
    connect(inner, &QScrollBar::valueChanged, this, [this] { updateHover(); });
    connect(indicator, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);
    indicator->hide();

    // Must exist before layoutRows first runs, which places it without a null test. With no rows
    // yet, that call also makes it visible.
    emptyState_ = new EmptyState(canvas_);
    layoutRows();
}

ProcessListView::~ProcessListView() = default;

int ProcessListView::minimumListHeight() {
    // N rows have N - 1 gaps between them, hence the one spacing taken off: three rows of height
    // 30 would need 3 * 31 - 1 = 92.
    return fewestRows * (ProcessRow::rowHeight + rowSpacing) - rowSpacing;
}

int ProcessListView::listAreaHeight() const {
    return scrollArea_->height();
}

// Gives each group name a number that serves as its pid, so groups go through the same row
// handling as processes. A name keeps its number while it stays listed, and with it its row and
// selection; one that left and returns counts as new. If the last number was 7 and A holds 3, a
// list of A and B gives A 3 and B 8.
void ProcessListView::setGroups(const std::vector<ProcessGroup>& groups, SortMode mode) {
    // Named once: every naming is an event a screen reader may speak.
    if (canvas_->accessibleName() != QString::fromUtf8(groupListName))
        canvas_->setAccessibleName(QString::fromUtf8(groupListName));
    std::unordered_map<std::string, std::int32_t> ids;
    std::vector<ProcInfo> rows;
    rows.reserve(groups.size());
    for (const ProcessGroup& group : groups) {
        const auto known = groupIds_.find(group.name);
        const std::int32_t id = known != groupIds_.end() ? known->second : ++lastGroupId_;
        if (!ids.emplace(group.name, id).second) continue;  // a name listed twice shows once
        rows.push_back(groupRow(group, id));
    }
    // Replaced only after the loop, which still looks names up in the old map. Names no longer
    // listed are dropped here.
    groupIds_ = std::move(ids);
    std::unordered_map<std::int32_t, const ProcessGroup*> byId;
    // The pointers lead into the caller's vector, which is enough because showRows calls fill
    // before it returns. For a name listed twice emplace keeps the first group, the same one that
    // got the row.
    for (const ProcessGroup& group : groups) byId.emplace(groupIds_.at(group.name), &group);
    showRows(rows, mode, [&byId, mode](ProcessRow* row, const ProcInfo& shown) {
        row->setGroup(*byId.at(shown.pid), shown.pid, mode);
    });
}

void ProcessListView::setContent(const std::vector<ProcInfo>& processes, SortMode mode) {
    showRows(processes, mode, [this, mode](ProcessRow* row, const ProcInfo& process) {
        // The row always holds the latest record of its process: the callback reads it there
        // instead of carrying its own copy on every refresh.
        row->setProcess(process, mode, [this, row] {
            if (onKill) onKill(row->process());
        });
    });
}

// Brings the rows in line with the list: drops pids that left, finds or takes a row for each pid,
// fills it, then lays out and selects. Rows are released before new ones are taken, so one refresh
// can reuse them. Going from pids 1, 2, 3 to 2, 4 frees two rows, gives one to 4 and keeps the
// other spare.
void ProcessListView::showRows(const std::vector<ProcInfo>& processes, SortMode mode,
                               const std::function<void(ProcessRow*, const ProcInfo&)>& fill) {
    // Stored before the chips are updated, because their toggled handler compares against it.
    mode_ = mode;
    for (std::size_t i = 0; i < chips_.size(); ++i)
        static_cast<SortChip*>(chips_[i])->setCurrent(mode);
    columnHeader_->setMode(mode);

    std::unordered_set<std::int32_t> listed;
    listed.reserve(processes.size());
    for (const ProcInfo& process : processes) listed.insert(process.pid);
    // A pid that left the list takes the row's state with it; the row waits, hidden, for the
    // next new pid.
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (listed.contains(it->first)) {
            ++it;
            continue;
        }
        releaseRow(it->second);
        it = rows_.erase(it);
    }
    std::vector<ProcessRow*> order;
    order.reserve(listed.size());
    for (const ProcInfo& process : processes) {
        // One row per pid: a repeated pid (a malformed list) shows once.
        if (listed.erase(process.pid) == 0) continue;
        // Showing a spare row under the pointer sends it an Enter at once, and the hover is
        // worked out again from the rows: the map never holds a row that is not made yet.
        auto found = rows_.find(process.pid);
        if (found == rows_.end()) found = rows_.emplace(process.pid, takeRow()).first;
        ProcessRow* row = found->second;
        fill(row, process);
        order.push_back(row);
    }
    // No more rows wait than are shown: a list that shrank gives the rest back (later: this
    // may run inside an event of one of them, a confirmed kill).
    while (spareRows_.size() > order.size()) {
        spareRows_.back()->deleteLater();
        spareRows_.pop_back();
    }
    // Every row is filled by now, which updateSelection depends on: it reads the pids back from
    // the rows in order_.
    order_ = std::move(order);
    layoutRows();
    updateSelection();
}

// Returns a visible row, either a spare or a new one. The filter and the problem callback are set
// at creation only, as they stay with the row when it is reused; what belongs to a process is set
// by fill.
ProcessRow* ProcessListView::takeRow() {
    ProcessRow* row = nullptr;
    if (spareRows_.empty()) {
        row = new ProcessRow(canvas_);
        row->installEventFilter(this);
        row->onProblem = [this](const QString& text) {
            if (onProblem) onProblem(text);
        };
    } else {
        row = spareRows_.back();
        spareRows_.pop_back();
    }
    row->show();
    return row;
}

// Clears all state tied to the old pid before the row goes to the spares. A confirmation left
// pending would otherwise turn up on whichever process gets the row next.
void ProcessListView::releaseRow(ProcessRow* row) {
    if (row == hovered_) {
        // Its tooltip names the process that left.
        if (QToolTip::isVisible()) QToolTip::hideText();
        hovered_ = nullptr;
    }
    row->hide();
    row->setConfirming(false);
    row->setHovering(false);
    row->setSelected(false, false, false);
    spareRows_.push_back(row);
}

// Places the rows of order_ from top to bottom and sizes the canvas to hold them. With a row
// height of 30, row i starts at i * 31 and three rows need 92. It has to run after each change of
// order_ or of the canvas width.
void ProcessListView::layoutRows() {
    const int width = canvas_->width();
    const int count = static_cast<int>(order_.size());
    for (int i = 0; i < count; ++i)
        order_[i]->setGeometry(listInset, i * (ProcessRow::rowHeight + rowSpacing),
                               std::max(0, width - 2 * listInset), ProcessRow::rowHeight);
    const int total = count == 0 ? 0 : count * ProcessRow::rowHeight + (count - 1) * rowSpacing;
    // A minimum, not a fixed height: the canvas still fills a taller viewport, and scrolling
    // begins once this exceeds the viewport.
    canvas_->setMinimumHeight(total);
    emptyState_->setGeometry(0, 70, width, emptyState_->preferredHeight());
    emptyState_->setVisible(order_.empty());
    updateHover();
}

// Finds the row under the pointer from geometry alone and gives every row in use its hover state,
// so two rows cannot stay highlighted together.
void ProcessListView::updateHover() {
    ProcessRow* under = nullptr;
    if (isVisible()) {
        const QPoint pointer = QCursor::pos();
        QWidget* viewport = scrollArea_->viewport();
        // Rows scrolled out of sight keep their place on the canvas. Without this test a pointer
        // over the heading could match a row hidden above the viewport.
        if (viewport->rect().contains(viewport->mapFromGlobal(pointer))) {
            const QPoint onCanvas = canvas_->mapFromGlobal(pointer);
            for (ProcessRow* row : order_) {
                if (row->geometry().contains(onCanvas)) {
                    under = row;
                    break;
                }
            }
        }
    }
    // A tooltip of the row that was under the pointer would now name another process.
    if (under != hovered_ && QToolTip::isVisible()) QToolTip::hideText();
    hovered_ = under;
    for (const auto& [pid, row] : rows_) row->setHovering(row == under);
}

void ProcessListView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateHover();
}

void ProcessListView::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    hovered_ = nullptr;
    for (const auto& [pid, row] : rows_) row->setHovering(false);
}

bool ProcessListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == canvas_) {
        switch (event->type()) {
            case QEvent::FocusIn:
                // The focus ring appears when focus arrives by Tab or Shift+Tab; after any other
                // way in, it waits for a key that selects or acts on a row.
                ringShown_ = static_cast<QFocusEvent*>(event)->reason() == Qt::TabFocusReason ||
                             static_cast<QFocusEvent*>(event)->reason() == Qt::BacktabFocusReason;
                updateSelection();
                // Qt announces the list itself after this event: the row is announced again
                // after that, so that a screen reader lands on the row.
                QMetaObject::invokeMethod(this, &ProcessListView::announceSelectedRow,
                                          Qt::QueuedConnection);
                break;
            case QEvent::FocusOut:
                updateSelection();
                break;
            case QEvent::KeyPress:
                // Keys the list does not use go on to the ordinary handling, so an Escape with
                // nothing to cancel is not swallowed.
                if (handleListKey(static_cast<QKeyEvent*>(event))) return true;
                break;
            case QEvent::ContextMenu:
                if (static_cast<QContextMenuEvent*>(event)->reason() ==
                    QContextMenuEvent::Keyboard) {
                    openRowMenu(selectedRow());
                    return true;
                }
                break;
            default:
                break;
        }
        return QWidget::eventFilter(watched, event);
    }
    // The pointer crossed a row's edge: Qt's own idea of which row that was may be stale
    // after the rows moved, so the highlight is worked out again from where the pointer is.
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave) updateHover();
    return QWidget::eventFilter(watched, event);
}

QWidget* ProcessListView::list() const {
    return canvas_;
}

// The selection is kept as a pid, not a position, so it follows its process when sorting moves the
// row. The result is -1 when nothing is selected or the pid is no longer listed.
int ProcessListView::selectedIndex() const {
    if (!selectedPid_) return -1;
    for (std::size_t i = 0; i < order_.size(); ++i)
        if (order_[i]->process().pid == *selectedPid_) return static_cast<int>(i);
    return -1;
}

ProcessRow* ProcessListView::selectedRow() const {
    const int index = selectedIndex();
    return index < 0 ? nullptr : order_[static_cast<std::size_t>(index)];
}

// Any index will do, as it is clamped to the list: in a list of 5, Page Down from 3 by 10 lands on
// 4. The previous row must be read before selectedPid_ changes, or its confirmation could not be
// cancelled.
void ProcessListView::select(int index) {
    if (order_.empty()) return;
    index = std::clamp(index, 0, static_cast<int>(order_.size()) - 1);
    ProcessRow* previous = selectedRow();
    ProcessRow* row = order_[static_cast<std::size_t>(index)];
    // A confirmation belongs to the row it was asked on: moving away cancels it.
    if (previous && previous != row) previous->setConfirming(false);
    selectedPid_ = row->process().pid;
    ringShown_ = true;
    updateSelection();
    bringIntoView(row);
}

// True only for a row that lies wholly inside the viewport; one cut off at an edge does not count.
bool ProcessListView::isRowInView(std::int32_t pid) const {
    const ProcessRow* row = rowFor(pid);
    if (!row || row->isHidden()) return false;
    const QWidget* viewport = scrollArea_->viewport();
    const QRect onViewport(row->mapTo(viewport, QPoint(0, 0)), row->size());
    return viewport->rect().contains(onViewport);
}

// Returns whether the row was in view before the call, not after it. The Return key relies on this
// to avoid confirming a question that has only just been scrolled into sight.
bool ProcessListView::bringIntoView(ProcessRow* row) {
    if (!row) return false;
    const bool shown = isRowInView(row->process().pid);
    if (!shown) scrollArea_->ensureWidgetVisible(row, 0, 0);
    return shown;
}

void ProcessListView::announceSelectedRow() {
    // This runs from the event queue, by which time the focus may have moved on or the list
    // emptied, so both are tested again.
    if (ProcessRow* row = selectedRow(); row && canvas_->hasFocus()) {
        updateSelection();
        row->update();
        row->announceFocus();
    }
}

void ProcessListView::startAtTop() {
    scrollArea_->verticalScrollBar()->setValue(0);
    selectedPid_.reset();
    // With the pid cleared and the place at 0, updateSelection picks the first row.
    selectedPlace_ = 0;
    ringShown_ = false;
    updateSelection();
}

// Keeps one row selected as long as there are rows. If the process at place 4, the last of five,
// ends, min(4, 3) selects the new last row. An emptied list clears the pid but keeps the place, so
// the selection returns there when rows come back.
void ProcessListView::updateSelection() {
    if (order_.empty()) {
        selectedPid_.reset();
    } else if (const int index = selectedIndex(); index >= 0) {
        selectedPlace_ = index;
    } else {
        // Nothing selected yet, or the selected process went: the row now at its place.
        const int place = std::min(selectedPlace_, static_cast<int>(order_.size()) - 1);
        selectedPid_ = order_[static_cast<std::size_t>(place)]->process().pid;
    }
    const bool focused = canvas_->hasFocus();
    for (const auto& [pid, row] : rows_) row->setSelected(selectedPid_ == pid, focused, ringShown_);
}

bool ProcessListView::handleListKey(QKeyEvent* event) {
    ProcessRow* row = selectedRow();
    const int index = selectedIndex();
    // Whole rows that fit the viewport: a height of 310 with rows of 30 gives 310 / 31 = 10. At
    // least 1, so that paging moves even in a tiny viewport.
    const int page =
        std::max(1, scrollArea_->viewport()->height() / (ProcessRow::rowHeight + rowSpacing));
    // Copy and Shift+F10 are tested before the modifier check below, which would turn them away.
    // On a group, copy does nothing but still counts as handled.
    if (event->matches(QKeySequence::Copy)) {
        if (row && !row->isGroup()) copyPid(row->process().pid);
        return true;
    }
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        openRowMenu(row);
        return true;
    }
    // Other combinations are left to the rest of the window. The keypad modifier is let through
    // because Qt sets it for keys of the numeric keypad, its Enter included.
    if (event->modifiers() & ~Qt::KeypadModifier) return false;
    switch (event->key()) {
        case Qt::Key_Up:
            select(index - 1);
            return true;
        case Qt::Key_Down:
            select(index + 1);
            return true;
        case Qt::Key_PageUp:
            select(index - page);
            return true;
        case Qt::Key_PageDown:
            select(index + page);
            return true;
        case Qt::Key_Home:
            select(0);
            return true;
        case Qt::Key_End:
            select(static_cast<int>(order_.size()) - 1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!row || row->isGroup()) return true;
            ringShown_ = true;
            updateSelection();
            // Ending a process takes two presses: the first asks, and the second confirms if the
            // question was in full view. If it was not, that press only scrolls to it and a
            // further one is needed.
            if (row->isConfirming()) {
                // A question the person cannot see is shown again, never answered.
                if (bringIntoView(row)) row->confirm();
            } else {
                bringIntoView(row);
                row->setConfirming(true);
            }
            return true;
        case Qt::Key_Delete:
            ringShown_ = true;
            updateSelection();
            if (!row || row->isGroup()) return true;
            bringIntoView(row);
            // Delete only asks and never confirms, so pressing it again leaves the question
            // standing.
            row->setConfirming(true);
            return true;
        case Qt::Key_Escape:
            // The first Escape cancels a confirmation; the next one closes the panel.
            if (row && row->isConfirming()) {
                row->setConfirming(false);
                return true;
            }
            return false;
        default:
            return false;
    }
}

void ProcessListView::openRowMenu(ProcessRow* row) {
    if (!row || row->isGroup()) return;  // a group has nothing to end, copy or show
    // Scrolls first, because the menu's position is taken from where the row then is on screen.
    bringIntoView(row);
    // popup returns at once, so a menu still owned here would be destroyed before it could be
    // used. It is released and deletes itself on closing.
    QMenu* menu = row->makeContextMenu().release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(row->mapToGlobal(QPoint(row->width() / 3, row->height())));
}

QAbstractButton* ProcessListView::sortChip(SortMode mode) const {
    // The chips were created in the order of allSortModes, so the same index serves both; a mode
    // not in that list gives null.
    for (std::size_t i = 0; i < allSortModes.size(); ++i)
        if (allSortModes[i] == mode) return chips_[i];
    return nullptr;
}

QString ProcessListView::secondCaption() const {
    return columnHeader_->second();
}

// Finds rows in use only; spares are not in the map, so a pid that left the list gives null.
ProcessRow* ProcessListView::rowFor(std::int32_t pid) const {
    auto it = rows_.find(pid);
    return it == rows_.end() ? nullptr : it->second;
}

std::vector<std::int32_t> ProcessListView::rowOrder() const {
    std::vector<std::int32_t> pids;
    for (const ProcessRow* row : order_) pids.push_back(row->process().pid);
    return pids;
}

bool ProcessListView::isShowingEmptyState() const {
    // Tells what layoutRows decided, even while the view itself is not on screen, where isVisible
    // would be false.
    return !emptyState_->isHidden();
}

QRect ProcessListView::emptyStateGeometry() const {
    return emptyState_->geometry();
}

}  // namespace zorvik
