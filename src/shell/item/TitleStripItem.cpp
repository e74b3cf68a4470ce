/*
 * Paints the title on a capsule in a small window and turns mouse releases and screen reader
 * actions into one clicked signal, which the item passes on as its own. A new title goes from the
 * item to the window, which repaints if the text changed and also resizes and returns to its
 * corner if the width did. The window gives itself a first title while being built, so it has a
 * size and a place before the item shows it.
 */
#include "shell/item/TitleStripItem.h"

#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <cmath>

#include "shell/panel/WindowSystem.h"
#include "views/Toolkit.h"

namespace zorvik {

namespace {
constexpr double stripHeight = 24;
// Space on each side of the text. setTitle adds it twice to the width and paintEvent takes it off
// again, so both must use the same value.
constexpr double stripPadding = 10;
constexpr int screenMargin = 4;

// The strip for screen readers: a button that can take the focus, named by the title; its
// press is a click (the panel), its menu action a right click (the menu).
class StripAccessible final : public QAccessibleWidget {
  public:
    explicit StripAccessible(TitleStripWindow* strip)
        : QAccessibleWidget(strip, QAccessible::Button) {}
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        // Set by hand because the window is created with a flag that refuses focus.
        s.focusable = true;
        return s;
    }
    QStringList actionNames() const override {
        return {QAccessibleActionInterface::pressAction(),
                QAccessibleActionInterface::showMenuAction()};
    }
    void doAction(const QString& action) override {
        // The cast holds because stripFactory builds this interface only for a TitleStripWindow.
        auto* strip = static_cast<TitleStripWindow*>(widget());
        if (action == QAccessibleActionInterface::pressAction())
            strip->press(Qt::LeftButton);
        else if (action == QAccessibleActionInterface::showMenuAction())
            strip->press(Qt::RightButton);
    }
};

// Returning null for other objects leaves them to Qt's remaining factories.
QAccessibleInterface* stripFactory(const QString&, QObject* object) {
    if (auto* strip = qobject_cast<TitleStripWindow*>(object)) return new StripAccessible(strip);
    return nullptr;
}
}  // namespace

TitleStripWindow::TitleStripWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                          Qt::WindowDoesNotAcceptFocus) {
    // Inside a Wayland session (Xwayland) the compositor would place a managed window where
    // it likes; one that bypasses its window management keeps its corner.
    if (WindowSystem::current().xwayland) setWindowFlag(Qt::X11BypassWindowManagerHint);
    // Leaves the corners outside the capsule see-through.
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    // The static initialiser runs once per process, when the first strip is built.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(stripFactory);
        return true;
    }();
    (void)factoryInstalled;
    // title_ still has no runs here, so the early return in setTitle cannot trigger, and this call
    // sets the first size and position.
    setTitle(makeStatusTitle(0, std::nullopt, 0, 0));
}

// Only the runs and plain text are compared, as the strip draws nothing from the loads; a change
// in the loads alone leaves the stored title as it was.
void TitleStripWindow::setTitle(const StatusTitle& title) {
    // The same figures again: nothing to draw.
    if (!title_.runs.empty() && title.runs == title_.runs && title.plain == title_.plain) return;
    title_ = title;
    setWindowTitle(QString::fromStdString(title_.plain));
    setAccessibleName(QString::fromStdString(accessibleTitle(title_.plain)));
    const QSizeF size = titleSize(title_.runs);
    const QSize wanted(static_cast<int>(std::ceil(size.width() + 2 * stripPadding)),
                       static_cast<int>(stripHeight));
    // A new width would move the right edge, so the window is placed again. Runs 150 wide give a
    // window of 170 by 24.
    if (this->size() != wanted) {
        setFixedSize(wanted);
        placeAtTopRight();
    }
    update();
}

void TitleStripWindow::placeAtTopRight() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // QRect::right() is left + width - 1, hence the + 1. On an area 1920 wide starting at 0, a
    // strip of 170 goes to x 1746 and ends at 1916, leaving the margin of 4.
    move(area.right() - width() - screenMargin + 1, area.top() + screenMargin);
}

void TitleStripWindow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool dark = tk::isDark(palette());
    tk::fillCapsule(painter, QRectF(rect()),
                    tk::withOpacity(palette().color(QPalette::Window), 0.94));
    TitlePalette colours =
        dark ? TitlePalette::forDarkBackground() : TitlePalette::forLightBackground();
    colours.halo = Qt::transparent;  // our own background: no halo needed
    paintTitle(painter, QRectF(stripPadding, 0, width() - 2 * stripPadding, height()), title_.runs,
               colours);
}

void TitleStripWindow::press(Qt::MouseButton button) {
    emit clicked(frameGeometry(), button, Qt::NoModifier);
}

void TitleStripWindow::mouseReleaseEvent(QMouseEvent* event) {
    // A button released outside the strip does nothing, so a press can be cancelled by dragging
    // away.
    if (rect().contains(event->position().toPoint())) {
        emit clicked(frameGeometry(), event->button(), event->modifiers());
    }
}

TitleStripItem::TitleStripItem() : window_(std::make_unique<TitleStripWindow>()) {
    connect(window_.get(), &TitleStripWindow::clicked, this, &StatusItem::clicked);
    window_->show();
}

TitleStripItem::~TitleStripItem() = default;

void TitleStripItem::setTitle(const StatusTitle& title) {
    window_->setTitle(title);
}

// An empty rectangle tells the caller that there is no place to anchor to.
QRect TitleStripItem::knownGeometry() const {
    return window_->isVisible() ? window_->frameGeometry() : QRect();
}

}  // namespace zorvik
