/*
 * Drives a QSystemTrayIcon from the title: the loads become its picture, the plain text its
 * tooltip, and its activations the clicked signal. The icon is shown by the first setTitle, not by
 * the constructor, so a listener for undrawable has to be connected before that call.
 */
#include "shell/item/TrayIconItem.h"

#include <QCursor>
#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>
#include <QToolTip>

namespace zorvik {

TrayIconItem::TrayIconItem() {
    connect(&icon_, &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
                // The tray tells where the icon is; without that, the pointer is on it.
                QRect anchor = icon_.geometry();
                if (anchor.isEmpty()) anchor = anchorAround(QCursor::pos());
                // Other reasons, such as a double or middle click, are dropped.
                if (reason == QSystemTrayIcon::Trigger) {
                    emit clicked(anchor, Qt::LeftButton, modifiers);
                } else if (reason == QSystemTrayIcon::Context) {
                    emit clicked(anchor, Qt::RightButton, modifiers);
                }
            });
}

TrayIconItem::~TrayIconItem() {
    icon_.hide();
}

void TrayIconItem::setTitle(const StatusTitle& title) {
    if (title.plain != plain_) {
        plain_ = title.plain;
        // While the panel is open the text is only stored; setPanelOpen puts it back on closing.
        if (!panelOpen_) icon_.setToolTip(QString::fromStdString(plain_));
    }
    const LoadBars bars = loadBars(title.loads);
    // The second test makes the first call set an icon even if the bars equal the empty initial
    // ones.
    if (bars != bars_ || !shown_) {
        bars_ = bars;
        QIcon icon;
        for (int side : {16, 22, 24, 32, 48}) {
            icon.addPixmap(QPixmap::fromImage(renderLoadIcon(bars_, side, 1.0)));
        }
        icon_.setIcon(icon);
    }
    if (!shown_) {
        icon_.show();
        // Stays true even if the icon proves undrawable, so later titles neither show it again nor
        // repeat the signal.
        shown_ = true;
        // An XEmbed icon has its window from the moment it is shown; one over D-Bus never
        // tells a geometry.
        if (icon_.geometry().isEmpty()) {
            icon_.hide();
            emit undrawable();
        }
    }
}

void TrayIconItem::setPanelOpen(bool open) {
    if (open == panelOpen_) return;
    panelOpen_ = open;
    icon_.setToolTip(open ? QString() : QString::fromStdString(plain_));
    if (open) QToolTip::hideText();
}

void TrayIconItem::pickQtTrayKindNow() {
    const QSystemTrayIcon first;
}

}  // namespace zorvik
