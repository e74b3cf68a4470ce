#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

#include "shell/TitleRenderer.h"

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

  signals:
    // A click on the item at a global position, with the button and the held modifiers.
    void clicked(QPoint globalPos, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // The host asks for the context menu at a global position.
    void contextMenuRequested(QPoint globalPos);
    // An entry of the host-drawn menu was chosen.
    void commandChosen(zorvik::StatusItem::Command command);
};

// The point the panel opens from for an item at `place` on a screen: the middle of the item's
// edge that faces the screen's middle, so the panel opens beside the item, never over it.
QPoint pointBeside(const QRect& place, const QRect& screen);

}  // namespace zorvik
