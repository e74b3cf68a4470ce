#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include "shell/item/TitleRenderer.h"

namespace zorvik {

// The application's presence in the desktop's panel. Its backends: our own
// StatusNotifierItem over D-Bus, an XEmbed tray icon, a title strip window when the desktop
// has no tray at all, and the presenter item while our shell extension shows the title.
// The delegate only sees this interface.
class StatusItem : public QObject {
    Q_OBJECT
  public:
    enum class Kind { notifierItem, trayIcon, titleStrip, presenter };
    Q_ENUM(Kind)
    // Commands of a menu the panel host draws itself (the exported context menu).
    enum class Command { settings, about, quit };
    Q_ENUM(Command)

    using QObject::QObject;
    ~StatusItem() override = default;

    virtual Kind kind() const = 0;
    virtual void setTitle(const StatusTitle& title) = 0;
    // While the panel is open the item shows no tooltip: it would cover the panel.
    virtual void setPanelOpen(bool /*open*/) {}
    // The item's rectangle on the screen where the item itself knows it (the strip, a tray
    // icon), for a panel opened without a click (a second start); empty otherwise.
    virtual QRect knownGeometry() const { return {}; }

  signals:
    // A click on the item, with the item's rectangle on the screen (global coordinates;
    // empty when the host tells nothing about it), the button and the held modifiers.
    void clicked(QRect anchor, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // The host asks for the context menu at a global position.
    void contextMenuRequested(QPoint globalPos);
    // An entry of the host-drawn menu was chosen.
    void commandChosen(zorvik::StatusItem::Command command);
};

// The rectangle of an item the host only gives a point of (the pointer on it, or its
// corner): an icon's size around that point.
inline QRect anchorAround(QPoint point) {
    constexpr int side = 24;
    return {point.x() - side / 2, point.y() - side / 2, side, side};
}

}  // namespace zorvik
