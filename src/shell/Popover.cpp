#include "shell/Popover.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>

#include "views/Toolkit.h"

namespace zorvik {

namespace {
constexpr int gapToClick = 4;
}

QPoint popoverPosition(QPoint click, QSize size, QRect available) {
    int x = click.x() - size.width() / 2;
    int y = click.y() + gapToClick;
    if (y + size.height() > available.bottom() + 1) {
        const int above = click.y() - gapToClick - size.height();
        if (above >= available.top()) y = above;
    }
    x = std::clamp(x, available.left(),
                   std::max(available.left(), available.right() + 1 - size.width()));
    y = std::clamp(y, available.top(),
                   std::max(available.top(), available.bottom() + 1 - size.height()));
    return {x, y};
}

Popover::Popover(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
    setWindowTitle(QStringLiteral("Zorvik"));
    setFixedSize(panelWidth, panelHeight);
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
    setWindowMode(true);
    show();
    raise();
    activateWindow();
}

bool Popover::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && isWindow() && isVisible()) close();
    return QWidget::event(event);
}

void Popover::showAt(QPoint click) {
    if (onWillShow) onWillShow();
    setWindowMode(false);
    QScreen* screen = QGuiApplication::screenAt(click);
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) move(popoverPosition(click, size(), screen->availableGeometry()));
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
