/*
 * Builds the panel's widgets once, in the constructor, and then only pushes new values into them.
 * A change announced by the store goes to scheduleRefresh(), which queues one refresh() for the
 * next event-loop turn or, while the panel is hidden, leaves a mark that showEvent() acts on.
 * refresh() runs the store's figures through the presentation functions and hands the results to
 * the child widgets, while clicks travel the other way, to the store or the panel's actions.
 * Whether the store has another machine decides which widgets exist and which branch refresh()
 * takes, so that answer must not change during the panel's life.
 */
#include "views/PanelView.h"

#include <unistd.h>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <cmath>

#include "format/Fmt.h"
#include "views/MetricTile.h"
#include "views/PanelPresentation.h"
#include "views/ProcessListView.h"
#include "views/ToastView.h"
#include "views/Toolkit.h"

namespace zorvik {

// "Диск ↓ 12 КБ/с ↑ 3 МБ/с", pushed to the left edge.
class DiskActivityLine final : public QWidget {
  public:
    explicit DiskActivityLine(QWidget* parent)
        : QWidget(parent),
          labelFont_(tk::font(8.5, tk::Weight::semibold)),
          figureFont_(tk::font(9, tk::Weight::medium, tk::Design::standard, true)) {
        setFixedHeight(static_cast<int>(std::ceil(QFontMetricsF(figureFont_).height())));
        tk::setAccessibleRole(this, QAccessible::StaticText);
    }
    void setSpeeds(const QString& read, const QString& write) {
        // Unchanged texts cause neither a repaint nor a new accessible name. Both members start
        // empty, so the first "—" still gets through.
        if (read == read_ && write == write_) return;
        read_ = read;
        write_ = write;
        // The text is painted rather than held by a label, so this name is what a screen reader
        // has to go by.
        setAccessibleName(
            QString::fromStdString(diskAccessibleName(read_.toStdString(), write_.toStdString())));
        update();
    }
    const QString& read() const { return read_; }
    const QString& write() const { return write_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const double mid = height() / 2.0;
        // The baseline that centres a font's line on the widget's middle, so that the two sizes
        // line up. At height 14, a font 12 high with an ascent of 9 gets 7 - 6 + 9 = 10.
        auto baseline = [mid](const QFont& font) {
            const QFontMetricsF m(font);
            return mid - m.height() / 2 + m.ascent();
        };
        // The running left edge: what each tk::drawText() returns is added to it, so a longer read
        // figure pushes the write arrow to the right.
        double x = 0;
        painter.setPen(tk::label(tk::Level::tertiary));
        x += tk::drawText(painter, QPointF(x, baseline(labelFont_)), QStringLiteral("Диск"),
                          labelFont_);
        const double arrow = tk::symbolSide(7.5);
        const QColor colour = tk::label(tk::Level::secondary);
        for (const auto& [symbol, text] :
             {std::pair{"arrow.down", read_}, std::pair{"arrow.up", write_}}) {
            x += 12;
            tk::drawSymbol(painter, symbol, QRectF(x, mid - arrow / 2, arrow, arrow), colour,
                           tk::Weight::bold);
            x += arrow + 3;
            painter.setPen(colour);
            x += tk::drawText(painter, QPointF(x, baseline(figureFont_)), text, figureFont_);
        }
    }

  private:
    QFont labelFont_;
    QFont figureFont_;
    QString read_;
    QString write_;
};

namespace {

// A link drawn as its text only (the footer's "Монитор активности"); Tab reaches it.
class TextButton final : public QAbstractButton {
  public:
    TextButton(const QString& text, const QFont& font, QWidget* parent) : QAbstractButton(parent) {
        // The role first: setting the text already makes a screen reader's view of the button.
        tk::setAccessibleRole(this, QAccessible::Link);
        setText(text);
        setFont(font);
        setFocusPolicy(Qt::TabFocus);
        setAccessibleName(text);
        const QFontMetricsF metrics(font);
        // Measured once, so a text or font set later would not change the size. A text 91.3 wide
        // gives 92 + 1 = 93 pixels.
        setFixedSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(text))) + 1,
                     static_cast<int>(std::ceil(metrics.height())));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(isDown() || hasFocus() ? tk::label(tk::Level::secondary)
                                              : tk::label(tk::Level::tertiary));
        painter.setFont(font());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, text());
        if (hasFocus()) {
            painter.setPen(QPen(tk::accent(), 1));
            // A pen one pixel wide is centred on its line, so half a pixel up from the bottom edge
            // keeps it within the last pixel row.
            painter.drawLine(QPointF(0, height() - 0.5), QPointF(width(), height() - 0.5));
        }
    }
};

QPixmap applicationIcon() {
    const QIcon icon = QGuiApplication::windowIcon();
    if (!icon.isNull()) return icon.pixmap(19, 19);
    QPixmap symbol = tk::symbolPixmap("waveform.path.ecg", 19, tk::label(tk::Level::primary), 2.0);
    if (!symbol.isNull()) return symbol;
    QPixmap empty(19, 19);
    empty.fill(Qt::transparent);
    return empty;
}

// Returns the layout it was given, so a call can wrap the new expression. That layout has no owner
// until a parent layout takes it through addLayout().
QBoxLayout* insetRow(QBoxLayout* layout, int left, int top, int right, int bottom) {
    layout->setContentsMargins(left, top, right, bottom);
    return layout;
}

}  // namespace

PanelView::PanelView(std::shared_ptr<MonitorStore> store, PanelActions actions, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), actions_(std::move(actions)) {
    // On a short screen the panel gets less height: the flexible spacer gives it up first,
    // then the process list, down to a few rows; everything else keeps its size.
    setFixedWidth(400);
    setMaximumHeight(580);
    resize(400, 580);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: icon, name and the three round buttons.
    auto* header = insetRow(new QHBoxLayout(), 14, 12, 14, 10);
    header->setSpacing(7);
    auto* icon = new QLabel(this);
    icon->setFixedSize(19, 19);
    icon->setScaledContents(true);
    icon->setPixmap(applicationIcon());
    header->addWidget(icon);
    header->addWidget(tk::makeLabel(QStringLiteral("Zorvik"), tk::font(12.5, tk::Weight::semibold),
                                    tk::Level::primary, this));
    if (const auto& machine = store_->otherMachine()) {
        auto* name = tk::makeLabel(QString::fromStdString(machine->name),
                                   tk::font(11, tk::Weight::regular), tk::Level::secondary, this);
        name->setObjectName(QStringLiteral("machineName"));
        name->setAccessibleName(QStringLiteral("Компьютер: ") + name->text());
        header->addWidget(name);
    }
    header->addStretch(1);
    struct HeaderButton {
        const char* symbol;
        const char* help;
        const char* objectName;
        std::function<void()> PanelActions::*action;
    };
    for (const HeaderButton& b :
         {HeaderButton{"info.circle", "О программе", "aboutButton", &PanelActions::openAbout},
          HeaderButton{"gearshape", "Настройки", "settingsButton", &PanelActions::openSettings},
          HeaderButton{"power", "Завершить Zorvik", "quitButton", &PanelActions::quit}}) {
        auto* button = new tk::SymbolButton(QString::fromUtf8(b.symbol), 11, 22, this);
        button->setObjectName(QString::fromUtf8(b.objectName));
        button->setSymbolInk(tk::Level::secondary);
        tk::setHelp(button, QString::fromUtf8(b.help));
        // The member pointer is copied because b ends with the loop. The callback itself is looked
        // up at the click, and the test is needed since calling an empty std::function throws.
        connect(button, &QAbstractButton::clicked, this, [this, action = b.action] {
            if (const auto& callback = actions_.*action) callback();
        });
        header->addWidget(button);
    }
    root->addLayout(header);

    // The four tiles share the row's width.
    auto* metrics = insetRow(new QHBoxLayout(), 14, 0, 14, 0);
    metrics->setSpacing(14);
    for (auto& tile : tiles_) {
        tile = new MetricTile(this);
        metrics->addWidget(tile, 1, Qt::AlignTop);
    }
    root->addLayout(metrics);

    auto* disk = insetRow(new QHBoxLayout(), 14, 8, 14, 0);
    diskLine_ = new DiskActivityLine(this);
    disk->addWidget(diskLine_);
    root->addLayout(disk);

    // Why figures read "—": the source's own words, while it has a problem.
    auto* problemRow = insetRow(new QHBoxLayout(), 14, 6, 14, 0);
    problemLine_ = tk::makeLabel(QString(), tk::font(10, tk::Weight::medium), tk::Tint::red, this);
    problemLine_->setObjectName(QStringLiteral("problemLine"));
    problemLine_->setWordWrap(true);
    // A hidden label leaves its row empty for the layout, margins included, so the row takes no
    // height until there is a problem to show.
    problemLine_->hide();
    problemRow->addWidget(problemLine_);
    root->addLayout(problemRow);

    auto* divider = insetRow(new QVBoxLayout(), 0, 10, 0, 0);
    divider->addWidget(new tk::Divider(0.5, this));
    root->addLayout(divider);

    processList_ = new ProcessListView(this);
    processList_->onSort = [this](SortMode mode) { store_->setSortMode(mode); };
    processList_->onKill = [this](const ProcInfo& process) { store_->forceKill(process); };
    processList_->onProblem = [this](const QString& text) {
        store_->showMessage(text.toStdString(), true);
    };
    root->addWidget(processList_);
    if (store_->otherMachine()) {
        // Its process groups in the list, or the line that says why there are none.
        auto* row = insetRow(new QHBoxLayout(), 14, 14, 14, 0);
        // Stays null in a panel for this machine, so it may only be used behind the same
        // otherMachine() test.
        groupsAbsent_ = tk::makeLabel(QString(), tk::font(11), tk::Level::secondary, this);
        groupsAbsent_->setObjectName(QStringLiteral("processListAbsent"));
        groupsAbsent_->setWordWrap(true);
        groupsAbsent_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        groupsAbsent_->hide();
        row->addWidget(groupsAbsent_);
        root->addLayout(row);
    }
    // The only stretch in the column: it takes the spare height, which keeps the footer at the
    // bottom when the list is short or hidden.
    root->addStretch(1);

    // Footer: the kill button's legend and the desktop's process monitor.
    auto* footer = insetRow(new QHBoxLayout(), 14, 9, 14, 9);
    footer->setSpacing(5);
    const QFont footerFont = tk::font(9);
    if (!store_->otherMachine()) {  // the legend of the list's kill buttons
        // An icon, so at the icons' 3:1: the secondary level beside the tertiary text.
        footer->addWidget(new tk::SymbolView(QStringLiteral("xmark.circle.fill"), 8,
                                             tk::Level::secondary, tk::Weight::regular, this));
        footer->addWidget(tk::makeLabel(QStringLiteral("принудительное завершение"), footerFont,
                                        tk::Level::tertiary, this));
    }
    footer->addStretch(1);
    auto* monitor = new TextButton(QStringLiteral("Монитор активности"), footerFont, this);
    monitor->setObjectName(QStringLiteral("monitorButton"));
    connect(monitor, &QAbstractButton::clicked, this, [] { openSystemMonitor(); });
    footer->addWidget(monitor);
    root->addLayout(footer);

    // Kept out of the layouts so that it lies over the content instead of pushing it down. Created
    // last, it starts above its siblings.
    toast_ = new ToastView(this);
    toast_->move(0, 0);

    // Comes after all widgets exist, since refresh() uses them without tests. The direct refresh()
    // also clears stale_, so the first showing rebuilds only if the store has announced a change
    // since.
    observerToken_ = store_->addObserver([this](StoreProperty) { scheduleRefresh(); });
    refresh();
}

PanelView::~PanelView() {
    // The store is shared and can outlive the panel, and the observer captured the panel's
    // pointer, so it must not stay registered.
    store_->removeObserver(observerToken_);
}

void PanelView::scheduleRefresh() {
    if (!isVisible()) {
        stale_ = true;  // caught up in showEvent
        return;
    }
    if (refreshQueued_) return;
    refreshQueued_ = true;
    // The context object makes Qt drop the queued call if the panel is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before refresh(), so that a change announced during the rebuild queues
            // another one instead of being lost.
            refreshQueued_ = false;
            // The panel may have been hidden between the queueing and this call.
            if (isVisible()) {
                refresh();
            } else {
                stale_ = true;
            }
        },
        Qt::QueuedConnection);
}

void PanelView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Before startAtTop(), so the first row is chosen from current values.
    if (stale_) refresh();
    // Every opening starts with the busiest processes: the top of the list, its first row.
    processList_->startAtTop();
    // The panel takes the keyboard at once: the list, so the arrows reach the rows.
    processList_->list()->setFocus(Qt::OtherFocusReason);
    // A popup takes the focus only after this event; the row is announced once it has.
    QMetaObject::invokeMethod(processList_, &ProcessListView::announceSelectedRow,
                              Qt::QueuedConnection);
}

void PanelView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    toast_->raise();
}

void PanelView::refresh() {
    stale_ = false;
    ++refreshCount_;
    const MonitorStore& store = *store_;

    // Asked again at each refresh, as processors can go on and offline while the panel lives.
    // sysconf() gives -1 when it cannot tell.
    const auto tiles = metricTiles(metricFigures(store, ::sysconf(_SC_NPROCESSORS_ONLN)));
    for (std::size_t i = 0; i < tiles.size(); ++i) tiles_[i]->setContent(tiles[i]);

    auto speed = [](std::optional<double> rate) {
        return QString::fromStdString(rate ? Fmt::speed(*rate) : "—");
    };
    diskLine_->setSpeeds(speed(store.diskRead()), speed(store.diskWrite()));

    problemLine_->setText(QString::fromStdString(store.problem()));
    problemLine_->setAccessibleName(problemLine_->text());
    problemLine_->setVisible(!store.problem().empty());

    if (!store.otherMachine()) {
        processList_->setContent(store.visibleProcesses(), store.sortMode());
    } else {
        const ProcessGroups& groups = store.groups();
        // The line replaces the list only when there are no rows and a reason is given; without a
        // reason the empty list stays visible.
        const bool absent = groups.rows.empty() && !groups.absence.empty();
        // Touched only when the words differ, so repeated refreshes leave the label and a
        // selection made in it alone.
        if (const QString line = QString::fromStdString(groups.absence);
            line != groupsAbsent_->text()) {
            groupsAbsent_->setText(line);
            groupsAbsent_->setAccessibleName(line);
        }
        groupsAbsent_->setVisible(absent);
        processList_->setVisible(!absent);
        processList_->setGroups(store.visibleGroups(), store.sortMode());
    }

    toast_->setMessage(store.message(), store.messageAnimation());
}

QString PanelView::diskReadText() const {
    return diskLine_->read();
}
QString PanelView::diskWriteText() const {
    return diskLine_->write();
}
QString PanelView::problemText() const {
    // isHidden() asks about the label's own state; isVisible() would also be false whenever the
    // panel itself is closed.
    return problemLine_->isHidden() ? QString() : problemLine_->text();
}

// Asks in the array's order and stops at the first hit: with only ksysguard and lxtask installed,
// the third question returns ksysguard's path and lxtask is not asked for.
std::optional<QString> firstInstalledMonitor(const std::function<QString(const QString&)>& find) {
    for (const char* name : systemMonitors) {
        const QString path = find(QString::fromUtf8(name));
        if (!path.isEmpty()) return path;
    }
    return std::nullopt;
}

void openSystemMonitor() {
    const auto program = firstInstalledMonitor(
        [](const QString& name) { return QStandardPaths::findExecutable(name); });
    if (program) QProcess::startDetached(*program, {});
}

}  // namespace zorvik
