#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "shell/StatusItem.h"

namespace zorvik {

// Which status item backend a desktop gets: a StatusNotifier host first, then an X11 tray,
// else the title strip. Where the compositor places every window (native Wayland), a strip
// cannot stay at its corner: the StatusNotifierItem stands and shows as soon as a host comes.
StatusItem::Kind chooseStatusItemKind(bool notifierHostPresent, bool x11TrayPresent,
                                      bool windowsPlaceThemselves = true);

// Whether the StatusNotifier host draws a wide icon at its natural width (the shell of
// GNOME-family desktops does); others draw icons square. `currentDesktop` is
// XDG_CURRENT_DESKTOP, `watcherProcess` the name of the process owning the watcher.
bool hostDrawsWideIcons(const QString& currentDesktop, const QString& watcherProcess);

// Picks the backend at start and again whenever the desktop changes: a watcher appearing
// or leaving the bus, a host registering, or an X11 tray appearing (checked every few
// seconds). `install` receives null before each new backend, so the old one is gone first.
class StatusItemChooser final : public QObject {
    Q_OBJECT
  public:
    using Install = std::function<void(std::unique_ptr<StatusItem>)>;

    StatusItemChooser(QDBusConnection bus, Install install);
    ~StatusItemChooser() override;

    // Chooses and installs the first backend (as soon as the watcher, if any, has answered),
    // then keeps watching.
    void start();
    StatusItem::Kind current() const { return current_; }

  private slots:
    void reconsider();

  private:
    void decide(bool notifierHostPresent);
    std::unique_ptr<StatusItem> make(StatusItem::Kind kind);
    QString watcherProcessName();

    QDBusConnection bus_;
    Install install_;
    StatusItem::Kind current_ = StatusItem::Kind::titleStrip;
    bool started_ = false;
    bool asking_ = false;
    QTimer poll_;
    QTimer settle_;
};

}  // namespace zorvik
