/*
 * A frameless popup of fixed width that holds one content widget and is placed beside an anchor
 * rectangle. The owner follows it through two callbacks: onWillShow runs before the panel is
 * measured and shown, onDidClose after it is hidden.
 */
#include "shell/Popover.h"

#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "shell/Placement.h"
#include "views/Toolkit.h"

namespace zorvik {

Popover::Popover(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint) {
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
        // The popover owns its content: the old widget is destroyed at once, and null leaves the
        // panel empty.
        layout()->removeWidget(content_);
        delete content_;
    }
    content_ = content;
    if (content_) {
        content_->setParent(this);
        layout()->addWidget(content_);
    }
}

void Popover::showAttached(QRect anchor) {
    // Runs before measuring, so content changed by the handler counts in the minimum height used
    // below.
    if (onWillShow) onWillShow();
    layout()->activate();  // the content's minimum height is known
    setGeometry(attachedGeometry(anchor, QSize(panelWidth, panelHeight), minimumHeight(),
                                 currentScreens()));
    show();
    raise();
    activateWindow();
}

void Popover::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // Tied to hiding, so Escape, a click outside and close() by the owner all report here.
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
    // The pen is centred on its path: at width 300 the outline runs from 0.5 to 299.5, which keeps
    // it inside the widget.
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

}  // namespace zorvik
