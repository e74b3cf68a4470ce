#include "shell/panel/Popover.h"

#include <QAccessibleObject>
#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>
#include <vector>

#include "shell/panel/EdgeWindow.h"
#include "shell/panel/Placement.h"
#include "views/Toolkit.h"

namespace zorvik {

namespace {

// Qt leaves popup windows out of the application's accessible children (its menus announce
// themselves); the panel is a popup too, and screen readers must find it: the application
// lists every shown popover after its other windows.
std::vector<QPointer<Popover>>& popovers() {
    static std::vector<QPointer<Popover>> list;
    return list;
}

std::vector<Popover*> shownPopovers() {
    std::vector<Popover*> shown;
    for (const auto& popover : popovers())
        if (popover && popover->isVisible() && !popover->isWindow()) shown.push_back(popover);
    return shown;
}

class ApplicationAccessible final : public QAccessibleApplication {
  public:
    int childCount() const override {
        return QAccessibleApplication::childCount() + static_cast<int>(shownPopovers().size());
    }
    QAccessibleInterface* child(int index) const override {
        const int own = QAccessibleApplication::childCount();
        if (index < own) return QAccessibleApplication::child(index);
        const auto shown = shownPopovers();
        const auto extra = static_cast<std::size_t>(index - own);
        return extra < shown.size() ? QAccessible::queryAccessibleInterface(shown[extra]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const auto shown = shownPopovers();
        for (std::size_t i = 0; i < shown.size(); ++i)
            if (child && child->object() == shown[i])
                return QAccessibleApplication::childCount() + static_cast<int>(i);
        return QAccessibleApplication::indexOfChild(child);
    }
};

QAccessibleInterface* applicationFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("QApplication") && object == qApp) return new ApplicationAccessible;
    return nullptr;
}

}  // namespace

Popover::Popover(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(applicationFactory);
        return true;
    }();
    (void)factoryInstalled;
    popovers().push_back(this);
    // For screen readers the panel is a window named for the application, as the windows
    // the window manager frames are. The role goes first: a title or a name may already
    // make Qt build (and keep) the window's interface (Qt 6.8 does so for the title).
    tk::setAccessibleRole(this, QAccessible::Window);
    setWindowTitle(QStringLiteral("Zorvik"));
    setAccessibleName(QStringLiteral("Zorvik"));
    // The height may shrink on a short screen, down to what the content needs at least.
    setFixedWidth(panelWidth);
    setMaximumHeight(panelHeight);
    resize(panelWidth, panelHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
}

void Popover::setContent(QWidget* content) {
    if (content_) {
        layout()->removeWidget(content_);
        delete content_;
    }
    content_ = content;
    if (content_) {
        content_->setParent(this);
        layout()->addWidget(content_);
    }
}

void Popover::setWindowMode(bool window) {
    if (window == isWindow()) return;
    setWindowFlags((window ? Qt::Window : Qt::Popup) | Qt::FramelessWindowHint);
}

void Popover::showAsWindow() {
    if (onWillShow) onWillShow();
    showWindow();
}

void Popover::showWindow() {
    setWindowMode(true);
    resize(panelWidth, panelHeight);
    show();
    raise();
    activateWindow();
}

void Popover::showBeside(QRect anchor) {
    const std::vector<ScreenArea> screens = currentScreens();
    if (anchor.isEmpty() || screens.empty() || !layerShellOffered()) {
        showAsWindow();
        return;
    }
    if (onWillShow) onWillShow();
    setWindowMode(true);
    layout()->activate();  // the content's minimum height is known
    const QRect placed =
        attachedGeometry(anchor, QSize(panelWidth, panelHeight), minimumHeight(), screens);
    const EdgeAttachment place = edgeAttachment(anchor, placed.size(), screens);
    const QList<QScreen*> ordered = orderedScreens();
    QScreen* screen =
        place.screen < std::size_t(ordered.size()) ? ordered[qsizetype(place.screen)] : nullptr;
    // A native window of its own for each showing, made a layer-shell one before it is shown:
    // one shown before shows again as an ordinary window.
    if (windowHandle()) destroy();
    resize(placed.size());
    winId();
    if (!windowHandle() || !placeOnEdge(*windowHandle(), place, screen)) {
        showWindow();
        return;
    }
    show();
    raise();
    activateWindow();
}

bool Popover::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isWindow() && isVisible()) close();
    return QWidget::event(event);
}

void Popover::showAttached(QRect anchor) {
    if (onWillShow) onWillShow();
    setWindowMode(false);
    layout()->activate();  // the content's minimum height is known
    setGeometry(attachedGeometry(anchor, QSize(panelWidth, panelHeight), minimumHeight(),
                                 currentScreens()));
    show();
    raise();
    activateWindow();
}

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (onDidClose) onDidClose();
}

void Popover::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Popover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    painter.setPen(tk::primary(0.18, palette()));
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace zorvik
