/*
 * Fills, draws and operates one list row, which shows either a process or a group. setProcess()
 * and setGroup() store the data with its icon and ready-made figures, and painting only reads
 * them. Ending a process takes two steps: the kill button, the menu or a screen reader's action
 * puts the row into its confirming state, and confirm() then runs the stored callback. The same
 * rectangle methods serve painting, hit testing and the accessible buttons, so what is drawn and
 * what responds stay in one place. Each change of data, state or size must end in
 * updateAccessibleParts(), or screen readers keep the old names and buttons. Showing a file asks
 * the desktop's file manager over D-Bus first and opens the folder through xdg-open when that
 * fails.
 */
#include "views/ProcessRow.h"

#include <QAccessibleWidget>
#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTextDocument>
#include <QToolTip>
#include <QUrl>
#include <cmath>

#include "views/GroupPresentation.h"
#include "views/MetricTile.h"
#include "views/ProcessIconProvider.h"
#include "views/Toolkit.h"

namespace zorvik {
namespace {

constexpr double inset = 8;
constexpr double spacing = 8;
constexpr double iconSide = 17;
constexpr double cpuWidth = 48;
constexpr double secondWidth = 62;
constexpr double killWidth = 16;
constexpr double minimumSpacer = 4;

// The row's fonts in one place: button widths are measured with the same fonts their titles are
// painted with, so a change here moves hit areas and drawing together.
struct Fonts {
    QFont name = tk::font(11, tk::Weight::medium);
    QFont pid = tk::font(8.5);
    QFont cpu = tk::font(10.5, tk::Weight::medium, tk::Design::monospaced, true);
    QFont second = tk::font(10.5, tk::Weight::regular, tk::Design::monospaced, true);
    QFont question = tk::font(10.5, tk::Weight::medium);
    QFont confirm = tk::font(10, tk::Weight::semibold);
    QFont cancel = tk::font(10);
};

// Built on the first call and then shared by all rows. A namespace-level object would create its
// fonts at program start, before the application object exists.
const Fonts& fonts() {
    static const Fonts f;
    return f;
}

const QString killHelp = QStringLiteral("Завершить принудительно");
// This title and the cancel title also set the widths of their buttons, so a longer text takes
// room from the question.
const QString confirmTitle = QStringLiteral("Завершить");
const QString cancelTitle = QStringLiteral("Отмена");

// Draws `text` right-aligned in `box`, vertically centred.
void drawTrailing(QPainter& painter, const QRectF& box, const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    const double width = tk::textWidth(font, text);
    // Centres the line's box on the box's middle, then goes down by the ascent to the baseline.
    // With the centre at 20, a height of 14 and an ascent of 11, the baseline is 20 - 7 + 11 = 24.
    const double baseline = box.center().y() - metrics.height() / 2 + metrics.ascent();
    tk::drawText(painter, QPointF(box.right() - width, baseline), text, font);
}

// A button the row draws itself: present for screen readers and their actions, invisible to
// the pointer and the focus.
class RowButton final : public QAbstractButton {
  public:
    RowButton(const QString& name, QWidget* parent) : QAbstractButton(parent) {
        setText(name);
        setFocusPolicy(Qt::NoFocus);
        // Pointer events pass through to the row, whose own press and release handling decides
        // what was hit. Without this a created button would cover its area and take the clicks.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

  protected:
    // Paints nothing, because the row has already drawn the button's look at this place.
    void paintEvent(QPaintEvent*) override {}
};

// The row for screen readers: a list item, selectable, focused when it is the list's
// selected row while the list has the keyboard focus. Its buttons are made when a reader
// first asks for its children.
class RowAccessible final : public QAccessibleWidget {
  public:
    explicit RowAccessible(ProcessRow* row) : QAccessibleWidget(row, QAccessible::ListItem) {}
    int childCount() const override {
        // The base class counts real child widgets, so the buttons must exist before it looks. A
        // reader may start with any of these four queries, hence the same call in each.
        withButtons();
        return QAccessibleWidget::childCount();
    }
    QAccessibleInterface* child(int index) const override {
        withButtons();
        return QAccessibleWidget::child(index);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        withButtons();
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        withButtons();
        return QAccessibleWidget::childAt(x, y);
    }
    QAccessible::State state() const override {
        // The keyboard focus sits on the rows' parent, not on the row, so the widget's own state
        // would not report it. The list's selection and focus are put in its place.
        QAccessible::State s = QAccessibleWidget::state();
        const auto* row = static_cast<const ProcessRow*>(widget());
        s.selectable = true;
        s.focusable = true;
        s.selected = row->isSelected();
        s.focused = row->hasListFocus();
        return s;
    }

  private:
    // Called only for its effect of creating the buttons. A group row creates none and so has no
    // button children.
    void withButtons() const { static_cast<const ProcessRow*>(widget())->killButton(); }
};

QAccessibleInterface* rowAccessibleFactory(const QString&, QObject* object) {
    // Null for other objects lets Qt go on to its other factories.
    if (auto* row = qobject_cast<ProcessRow*>(object)) return new RowAccessible(row);
    return nullptr;
}

}  // namespace

ProcessRow::ProcessRow(QWidget* parent) : QWidget(parent) {
    // A static local runs its initialiser once, so the factory is installed with the first row and
    // not again for each later one.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(rowAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setFixedHeight(rowHeight);
    setMouseTracking(true);  // tooltips follow the pointer within the row
    updateAccessibleParts();
}

// Creates the buttons on first use. For a group row the result is null, as it is for the other two
// buttons, so callers must check.
QAbstractButton* ProcessRow::killButton() const {
    makeAccessibleButtons();
    return killButton_;
}

QAbstractButton* ProcessRow::confirmButton() const {
    makeAccessibleButtons();
    return confirmButton_;
}

QAbstractButton* ProcessRow::cancelButton() const {
    makeAccessibleButtons();
    return cancelButton_;
}

void ProcessRow::makeAccessibleButtons() const {
    // The three buttons are made together, so the kill button alone tells whether they exist.
    if (killButton_ || group_) return;
    // Made on a call that only reads the row: the buttons are a view of its state.
    auto* row = const_cast<ProcessRow*>(this);
    // The row is the parent and deletes the buttons with itself. The name stays blank here because
    // it depends on the process; updateAccessibleParts() fills it in.
    killButton_ = new RowButton(QString(), row);
    confirmButton_ = new RowButton(confirmTitle, row);
    cancelButton_ = new RowButton(cancelTitle, row);
    connect(killButton_, &QAbstractButton::clicked, row, [row] { row->setConfirming(true); });
    connect(confirmButton_, &QAbstractButton::clicked, row, [row] { row->confirm(); });
    connect(cancelButton_, &QAbstractButton::clicked, row, [row] { row->setConfirming(false); });
    // Must follow the creation of all three: it returns early without a kill button and otherwise
    // touches every one. It also shows the right ones, since a child added to a visible widget
    // stays hidden until told to show.
    row->updateAccessibleParts();
}

void ProcessRow::updateAccessibleParts() {
    if (group_) {
        const QString name = QString::fromStdString(groupAccessibleName(*group_));
        if (name != accessibleName()) setAccessibleName(name);
        const QString description =
            QString::fromStdString(groupAccessibleDescription(*group_, mode_));
        if (description != accessibleDescription()) setAccessibleDescription(description);
        return;
    }
    // While the row asks its question, the question is its name, so a reader gets the same text as
    // the screen.
    const QString name = QString::fromStdString(confirming_ ? confirmationQuestion(process_.name)
                                                            : rowAccessibleName(process_));
    if (name != accessibleName()) setAccessibleName(name);
    // Set only when it reads differently: each change is an event a reader may speak.
    const QString description = QString::fromStdString(rowAccessibleDescription(process_, mode_));
    if (description != accessibleDescription()) setAccessibleDescription(description);
    // Nothing more to do until a reader asks for the buttons; their creation calls this method
    // again.
    if (!killButton_) return;
    // Either the kill button is visible or the confirm and cancel pair, matching what the row
    // paints and what targetAt() accepts.
    killButton_->setVisible(!confirming_);
    confirmButton_->setVisible(confirming_);
    cancelButton_->setVisible(confirming_);
    // Rounds outwards to whole pixels, so a fractional button is covered completely. The geometry
    // depends on the row's width, which is why resizeEvent() comes here too.
    killButton_->setGeometry(killButtonRect().toAlignedRect());
    confirmButton_->setGeometry(confirmButtonRect().toAlignedRect());
    cancelButton_->setGeometry(cancelButtonRect().toAlignedRect());
    const QString killName = QString::fromStdString(killButtonName(process_.name));
    if (killName != killButton_->text()) {
        killButton_->setText(killName);
        killButton_->setAccessibleName(killName);
    }
}

void ProcessRow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateAccessibleParts();
}

void ProcessRow::setSelected(bool selected, bool focused, bool ring) {
    if (selected == selected_ && focused == focused_ && ring == ring_) return;
    // Worked out before the fields are overwritten, since it compares the new state with the old
    // one. A change of the ring alone repaints the row but announces nothing.
    const bool gainsFocus = selected && focused && !hasListFocus();
    selected_ = selected;
    focused_ = focused;
    ring_ = ring;
    update();
    if (gainsFocus) announceFocus();
}

void ProcessRow::announceFocus() {
    // The event is sent by hand because the row never takes the real keyboard focus, so Qt would
    // report no change when the selection moves between rows. Nothing is sent while no
    // accessibility client is active.
    if (!hasListFocus() || !QAccessible::isActive()) return;
    QAccessibleEvent event(this, QAccessible::Focus);
    QAccessible::updateAccessibility(&event);
}

void ProcessRow::confirm() {
    // The question closes before the callback runs, as the callback may give this row other
    // content.
    setConfirming(false);
    // The callback may change the list this row belongs to: call a copy.
    if (auto onKill = onKill_) onKill();
}

QSize ProcessRow::sizeHint() const {
    return {376, rowHeight};
}

void ProcessRow::setProcess(const ProcInfo& process, SortMode mode, std::function<void()> onKill) {
    // Replaced even when nothing else changed, ahead of the early return below, so the row never
    // keeps the callback of an earlier refresh.
    onKill_ = std::move(onKill);
    // Another process on the row's pid: the question was put about the one that is gone.
    if (process.pid != process_.pid || process.startTime != process_.startTime) {
        confirming_ = false;
        // A press begun on the old process is forgotten too, so its release cannot act on the new
        // one. The start time catches a reused pid: pid 500 started at 1000 and pid 500 started at
        // 2000 are different processes.
        pressed_ = Target::none;
    }
    // A null icon means the row was never filled, so the first call goes through even if the
    // process equals the default one.
    if (process == process_ && mode == mode_ && !icon_.isNull()) return;
    // Compared before process_ is overwritten. The icon is looked up again only for another path,
    // not at each change of the figures.
    const bool pathChanged = process.path != process_.path || icon_.isNull();
    process_ = process;
    mode_ = mode;
    figures_ = rowFigures(process_, mode_);
    if (pathChanged) icon_ = ProcessIconProvider::shared().icon(process_);
    updateAccessibleParts();
    update();
}

// Turns the row into a group row for good: setProcess() does not clear group_, so a row must not
// be passed from one kind to the other. The id takes the place of a pid.
void ProcessRow::setGroup(const ProcessGroup& group, std::int32_t id, SortMode mode) {
    if (group_ == group && id == process_.pid && mode == mode_ && !icon_.isNull()) return;
    group_ = group;
    process_ = groupRow(group, id);
    mode_ = mode;
    figures_ = rowFigures(process_, mode_);
    // Must come after rowFigures(), which fills the whole set: the PID line is replaced by the
    // group's count line.
    figures_.pid = groupCountLine(group);
    // Fetched once and kept when the row later shows another group.
    if (icon_.isNull()) icon_ = ProcessIconProvider::shared().icon(process_);
    updateAccessibleParts();
    update();
}

void ProcessRow::setHovering(bool hovering) {
    if (hovering == hovering_) return;
    hovering_ = hovering;
    update();
}

void ProcessRow::setConfirming(bool confirming) {
    if (confirming == confirming_) return;
    confirming_ = confirming;
    updateAccessibleParts();
    update();
}

QRectF ProcessRow::contentRect() const {
    return QRectF(rect()).adjusted(inset, 0, -inset, 0);
}

QRectF ProcessRow::killButtonRect() const {
    const QRectF c = contentRect();
    // As tall as the row, so the area that responds is larger than the symbol drawn at its centre.
    return QRectF(c.right() - killWidth, 0, killWidth, height());
}

QRectF ProcessRow::cancelButtonRect() const {
    const QRectF c = contentRect();
    const QFontMetricsF metrics(fonts().cancel);
    // The title plus 2 on each side, and below 3 above and under the line: a title 40 wide and 12
    // high gives a 44 by 18 button. paintConfirmation() starts the text at the same 2.
    const double w = tk::textWidth(fonts().cancel, cancelTitle) + 2 * 2;
    const double h = metrics.height() + 2 * 3;
    return QRectF(c.right() - w, (height() - h) / 2, w, h);
}

QRectF ProcessRow::confirmButtonRect() const {
    const QRectF cancel = cancelButtonRect();
    const QFontMetricsF metrics(fonts().confirm);
    const double w = tk::textWidth(fonts().confirm, confirmTitle) + 2 * 8;
    const double h = metrics.height() + 2 * 3;
    // Placed leftwards from the cancel button. If that one starts at 324 and the title is 60 wide,
    // this button is 60 + 16 = 76 wide and starts at 324 - 8 - 76 = 240.
    return QRectF(cancel.left() - spacing - w, (height() - h) / 2, w, h);
}

// Only the buttons drawn in the current state can be hit, and a group row has none. Press and
// release both ask here.
ProcessRow::Target ProcessRow::targetAt(QPointF point) const {
    if (group_) return Target::none;
    if (confirming_) {
        if (confirmButtonRect().contains(point)) return Target::confirm;
        if (cancelButtonRect().contains(point)) return Target::cancel;
        return Target::none;
    }
    return killButtonRect().contains(point) ? Target::kill : Target::none;
}

void ProcessRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The keyboard's ring brings the same background as hovering, so a row reached by keys looks
    // as active as one under the pointer.
    if (const Tint background = rowBackground(hovering_ || showsFocusRing(), confirming_);
        background.role != ColorRole::clear)
        tk::fillRoundedRect(painter, QRectF(rect()), 6, roleColor(background));
    if (confirming_) {
        paintConfirmation(painter, contentRect());
    } else {
        paintNormal(painter, contentRect());
    }
    // Drawn last so that neither background nor content covers it.
    if (showsFocusRing()) tk::drawFocusRing(painter, QRectF(rect()), 6);
}

void ProcessRow::paintNormal(QPainter& painter, const QRectF& c) {
    const Fonts& f = fonts();
    const double mid = height() / 2.0;

    // Icon, scaled to fit 17 × 17.
    const QRectF iconBox(c.left(), mid - iconSide / 2, iconSide, iconSide);
    icon_.paint(&painter, iconBox.toAlignedRect(), Qt::AlignCenter);

    // Figures from the right edge: kill button, second figure, CPU share.
    const QRectF kill = killButtonRect();
    // The columns are placed from the right. In a row 376 wide the content ends at 368, the kill
    // button takes 352 to 368, the second figure 282 to 344 and the CPU share 226 to 274.
    const QRectF second(kill.left() - spacing - secondWidth, 0, secondWidth, height());
    const QRectF cpu(second.left() - spacing - cpuWidth, 0, cpuWidth, height());

    painter.setPen(roleColor(figures_.cpuColor));
    drawTrailing(painter, cpu, QString::fromStdString(figures_.cpu), f.cpu);
    painter.setPen(tk::label(tk::Level::secondary));
    drawTrailing(painter, second, QString::fromStdString(figures_.second), f.second);

    const double killSide = tk::symbolSide(13);
    // A group row leaves the kill column empty but keeps its width, so the figures stand at the
    // same places as in a process row.
    if (!group_)
        tk::drawSymbol(
            painter, "xmark.circle.fill",
            QRectF(kill.center().x() - killSide / 2, mid - killSide / 2, killSide, killSide),
            roleColor(killButtonTint(hovering_)));

    // Name block: the name over the PID line.
    const double nameLeft = iconBox.right() + spacing;
    // What remains between icon and CPU share: in a row 376 wide, 226 - 8 - 4 - 8 - 33 = 173. A
    // very narrow row would go negative, hence the floor at 0.
    const double nameWidth =
        std::max(0.0, cpu.left() - spacing - minimumSpacer - spacing - nameLeft);
    const QFontMetricsF nameMetrics(f.name);
    const QFontMetricsF pidMetrics(f.pid);
    const double blockHeight = nameMetrics.height() + pidMetrics.height();
    const double top = mid - blockHeight / 2;
    // Cut in the middle, so names that differ only at the end can still be told apart.
    const QString name =
        nameMetrics.elidedText(QString::fromStdString(process_.name), Qt::ElideMiddle, nameWidth);
    painter.setPen(tk::label(tk::Level::primary));
    painter.setFont(f.name);
    painter.drawText(QPointF(nameLeft, top + nameMetrics.ascent()), name);

    QString pidLine = QString::fromStdString(figures_.pid);
    const double pidBaseline = top + nameMetrics.height() + pidMetrics.ascent();
    painter.setPen(tk::label(tk::Level::tertiary));
    painter.setFont(f.pid);
    const QString pidText = pidMetrics.elidedText(pidLine, Qt::ElideRight, nameWidth);
    painter.drawText(QPointF(nameLeft, pidBaseline), pidText);
    if (figures_.systemMarker) {
        const double markerLeft = nameLeft + pidMetrics.horizontalAdvance(pidLine) + 3;
        const double room = nameLeft + nameWidth - markerLeft;
        if (room > 0)
            painter.drawText(
                QPointF(markerLeft, pidBaseline),
                pidMetrics.elidedText(QString::fromUtf8(systemMarkerText), Qt::ElideRight, room));
    }
}

void ProcessRow::paintConfirmation(QPainter& painter, const QRectF& c) {
    const Fonts& f = fonts();
    const double mid = height() / 2.0;

    const double warningSide = tk::symbolSide(12);
    const QRectF warning(c.left(), mid - warningSide / 2, warningSide, warningSide);
    tk::drawSymbol(painter, "exclamationmark.triangle.fill", warning, roleColor(ColorRole::red));

    const QRectF confirm = confirmButtonRect();
    const QRectF cancel = cancelButtonRect();

    const double questionLeft = warning.right() + spacing;
    // The question gives way to the buttons: they keep their full width and the text is cut at its
    // end.
    const double questionWidth =
        std::max(0.0, confirm.left() - spacing - minimumSpacer - spacing - questionLeft);
    const QFontMetricsF questionMetrics(f.question);
    const QString question = questionMetrics.elidedText(
        QString::fromStdString(confirmationQuestion(process_.name)), Qt::ElideRight, questionWidth);
    painter.setPen(tk::label(tk::Level::primary));
    painter.setFont(f.question);
    painter.drawText(
        QPointF(questionLeft, mid - questionMetrics.height() / 2 + questionMetrics.ascent()),
        question);

    tk::fillCapsule(painter, confirm, tk::fill(tk::Tint::red));
    painter.setPen(Qt::white);
    const QFontMetricsF confirmMetrics(f.confirm);
    // The 8 here, like the 2 for the cancel title, repeats the padding in the button's rectangle
    // method; change both together or the title is off centre.
    tk::drawText(painter,
                 QPointF(confirm.left() + 8, confirm.center().y() - confirmMetrics.height() / 2 +
                                                 confirmMetrics.ascent()),
                 confirmTitle, f.confirm);

    painter.setPen(tk::label(tk::Level::secondary));
    const QFontMetricsF cancelMetrics(f.cancel);
    tk::drawText(painter,
                 QPointF(cancel.left() + 2,
                         cancel.center().y() - cancelMetrics.height() / 2 + cancelMetrics.ascent()),
                 cancelTitle, f.cancel);
}

void ProcessRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Only remembered here; the action waits for the release, so sliding off the button before
    // letting go cancels it.
    pressed_ = targetAt(event->position());
}

void ProcessRow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Cleared first, so one press acts at most once. The release must hit the same target in the
    // state the row has now: if the question appeared while the kill button was held down, the
    // same point is no longer the kill target and nothing happens.
    const Target pressed = std::exchange(pressed_, Target::none);
    if (pressed == Target::none || targetAt(event->position()) != pressed) return;
    switch (pressed) {
        case Target::kill:
            setConfirming(true);
            break;
        case Target::cancel:
            setConfirming(false);
            break;
        case Target::confirm:
            confirm();
            break;
        case Target::none:
            break;
    }
}

bool ProcessRow::event(QEvent* event) {
    // The gear of a process without an icon of its own is drawn in the text colour: a switch
    // of look or contrast takes the new drawing.
    if ((event->type() == QEvent::ApplicationPaletteChange ||
         event->type() == QEvent::PaletteChange) &&
        !icon_.isNull()) {
        // The provider is asked again rather than the old icon recoloured. A row not filled yet
        // has no icon and is skipped.
        icon_ = ProcessIconProvider::shared().icon(process_);
        update();
    }
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The kill hint appears only where the kill button is drawn; elsewhere, and throughout the
        // question, the tooltip is the name.
        const bool overKill = !confirming_ && !group_ && killButtonRect().contains(help->pos());
        // A process names itself: its name is shown as plain text, never as markup.
        QToolTip::showText(help->globalPos(),
                           overKill ? killHelp
                                    : Qt::convertFromPlainText(
                                          QString::fromStdString(process_.name), Qt::WhiteSpacePre),
                           this);
        return true;
    }
    return QWidget::event(event);
}

// The caller owns the menu. Its actions hold copies of the pid, start time and path, because the
// row may show another process or be deleted before an item is chosen.
std::unique_ptr<QMenu> ProcessRow::makeContextMenu() {
    auto menu = std::make_unique<QMenu>();
    // Becomes null when the row is deleted, which the kill action checks before using it.
    QPointer<ProcessRow> row(this);
    const std::int32_t pid = process_.pid;
    const std::uint64_t startTime = process_.startTime;
    const QString path = QString::fromStdString(process_.path.value_or(""));
    for (const RowMenuItem item : rowMenuItems(process_)) {
        if (item == RowMenuItem::separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromStdString(rowMenuText(item)));
        switch (item) {
            case RowMenuItem::forceKill:
                // Opens the question and kills nothing itself.
                QObject::connect(action, &QAction::triggered, [row, pid, startTime] {
                    // Only for the process the menu was opened on.
                    if (row && row->process().pid == pid && row->process().startTime == startTime)
                        row->setConfirming(true);
                });
                break;
            case RowMenuItem::copyPid:
                QObject::connect(action, &QAction::triggered, [pid] { copyPid(pid); });
                break;
            case RowMenuItem::reveal:
                // The answer may come after the row has gone (its process left the list).
                QObject::connect(action, &QAction::triggered, [problem = onProblem, path] {
                    revealInFileManager(path, [problem] {
                        if (problem) problem(QString::fromUtf8(revealFailedText));
                    });
                });
                break;
            // Already handled above the switch; listed so that every item has its case.
            case RowMenuItem::separator:
                break;
        }
    }
    return menu;
}

void ProcessRow::contextMenuEvent(QContextMenuEvent* event) {
    if (group_) return;  // nothing to end, copy or show
    // Not modal: the list may refresh (and drop this row) while the menu is open.
    QMenu* menu = makeContextMenu().release();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void copyPid(std::int32_t pid) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(QString::fromStdString(pidClipboardText(pid)));
}

namespace {

// Opens the folder with the desktop's handler; `onFailure` when there is none or it failed.
// The handler's own output goes nowhere.
void openFolder(const QString& folder, std::function<void()> onFailure) {
    // Holds the callback by reference, which is valid only until this function returns. The
    // process handlers below run later and therefore capture copies.
    auto fail = [&onFailure] {
        if (onFailure) onFailure();
    };
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) return fail();
    // Left to finish on its own: a handler may run as long as the file manager it starts.
    auto* process = new QProcess;
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // The process has no parent, so each way it can end must delete it: here after it ran, below
    // when it never started. A non-zero exit code or a crash counts as failure.
    QObject::connect(process, &QProcess::finished, process,
                     [process, onFailure](int code, QProcess::ExitStatus status) {
                         if ((code != 0 || status != QProcess::NormalExit) && onFailure)
                             onFailure();
                         process->deleteLater();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, onFailure](QProcess::ProcessError error) {
                         // Failing to start is the one error that finished() does not follow. A
                         // crash is reported there as well, so handling it here would call
                         // onFailure twice.
                         if (error != QProcess::FailedToStart) return;
                         if (onFailure) onFailure();
                         process->deleteLater();
                     });
    // The folder is passed as one argument without a shell, so spaces and special characters in it
    // need no quoting.
    process->start(opener, {folder});
}

}  // namespace

// Returns at once; the outcome comes later through the event loop, and onFailure is called only if
// the folder cannot be opened either. An empty path does nothing and reports nothing.
void revealInFileManager(const QString& path, std::function<void()> onFailure) {
    if (path.isEmpty()) return;
    const QUrl file = QUrl::fromLocalFile(path);
    // The fallback can open only the containing folder: /usr/bin/env gives /usr/bin.
    const QString folder = QFileInfo(path).absolutePath();
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"),
        QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs, so the path goes as a file URL, followed by a startup id.
    call << QStringList{file.toString()} << QString();
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no reply could arrive, so the fallback starts directly.
    if (!bus.isConnected()) return openFolder(folder, std::move(onFailure));
    // Asynchronous, so a slow file manager does not freeze the panel; after 5000 ms without an
    // answer the call ends as an error. The watcher has no parent and deletes itself in its
    // handler.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [folder, onFailure = std::move(onFailure)](QDBusPendingCallWatcher* w) {
                         // Any error leads to the fallback, be it a desktop without this service,
                         // a refusal or the timeout.
                         if (w->isError()) openFolder(folder, onFailure);
                         w->deleteLater();
                     });
}

}  // namespace zorvik
