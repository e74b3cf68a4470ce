#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

#include "shell/StatusItem.h"
#include "shell/X11Tray.h"

namespace zorvik {

// Which status item backend a desktop gets: a StatusNotifier host first, then an X11 tray,
// else the title strip.
StatusItem::Kind chooseStatusItemKind(bool notifierHostPresent, bool x11TrayPresent);

// Whether the StatusNotifier host draws a wide icon at its natural width (the shell of
// GNOME-family desktops does); others draw icons square. `currentDesktop` is
// XDG_CURRENT_DESKTOP, `watcherProcess` the name of the process owning the watcher.
bool hostDrawsWideIcons(const QString& currentDesktop, const QString& watcherProcess);

// Picks the backend at start and again whenever the desktop changes, from events only: the
// watcher's name changing owner, a host registering or leaving, an XEmbed tray starting or
// quitting. Each check is one asynchronous call on the application's session connection.
// `install` receives null before each new backend, so the old one is gone first.
//
// The tray icon is made only while no StatusNotifier host is registered: Qt decides once per
// process, at its first tray icon, whether its tray icons go over D-Bus, and that first look
// must find no host, so every tray icon of the run is an XEmbed one that the tray draws.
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
    // While a presenter (our shell extension) shows the title, no other backend is installed.
    void setPresenterConnected(bool connected);

  private slots:
    void reconsider();

  private:
    void decide(bool notifierHostPresent);
    std::unique_ptr<StatusItem> make(StatusItem::Kind kind);
    QString watcherProcessName();

    QDBusConnection bus_;
    Install install_;
    X11TrayWatcher* tray_ = nullptr;
    StatusItem::Kind current_ = StatusItem::Kind::titleStrip;
    bool started_ = false;
    bool asking_ = false;
    bool askAgain_ = false;
    bool presenterConnected_ = false;
    QTimer settle_;
};

}  // namespace zorvik
