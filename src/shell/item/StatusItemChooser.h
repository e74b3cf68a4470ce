#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

#include "shell/item/StatusItem.h"
#include "shell/item/X11Tray.h"

namespace zorvik {

// Which status item backend a desktop gets: a StatusNotifier host first, then an X11 tray
// (while our tray icons are ones it can draw), else the title strip. Where the compositor
// places every window (native Wayland), a strip cannot stay at its corner: the
// StatusNotifierItem stands and shows as soon as a host comes.
StatusItem::Kind chooseStatusItemKind(bool notifierHostPresent, bool x11TrayPresent,
                                      bool windowsPlaceThemselves = true,
                                      bool trayIconsDrawable = true);

// How the StatusNotifier host shows an item.
struct NotifierHost {
    bool wideImage = false;           // draws a wide image at its width, preferring it to a pixmap
    bool leftClickOpensMenu = false;  // a left click opens the menu (no Activate)
};

// The host from XDG_CURRENT_DESKTOP (`currentDesktop`), the name of the process owning the
// watcher, and the version of the shell's AppIndicator extension when one is enabled. The
// shell of GNOME-family desktops opens the menu on a left click; its AppIndicator extension
// draws a named wide image from version 47 on (earlier ones fail to load it and show the
// pixmap and label instead). Other hosts draw icons square.
NotifierHost describeNotifierHost(const QString& currentDesktop, const QString& watcherProcess,
                                  std::optional<int> indicatorVersion);

// The AppIndicator extensions the shell may show items with (Debian's and Ubuntu's, and
// the upstream one).
inline constexpr const char* appIndicatorExtensions[] = {"ubuntu-appindicators@ubuntu.com",
                                                         "appindicatorsupport@rgcjonas.gmail.com"};

// The release of an enabled AppIndicator extension: the version its metadata gives, or else what
// the shell it runs in allows. GNOME Shell 45 and later load only ES-module extensions, and every
// AppIndicator release of that kind is newer than 47 (distributions drop the metadata's
// version, Debian 13's among them); on an older shell or an unknown one the release stays
// unknown. `shellVersion` is the shell's own, as "48.7".
std::optional<int> appIndicatorRelease(std::optional<int> metadataVersion,
                                       const QString& shellVersion);
// The oldest release an ES-module shell (GNOME 45 and later) can be running.
inline constexpr int oldestEsModuleAppIndicator = 48;

// Whether the StatusNotifier host, named by the process owning the watcher, passes places on
// the screen to Activate. waybar passes a place inside its own drawing of the item.
bool hostGivesScreenPositions(const QString& watcherProcess);

// Picks the backend at start and again whenever the desktop changes, from events only: the
// watcher's name changing owner, a host registering or leaving, an XEmbed tray starting or
// quitting. Each check is one asynchronous call on the application's session connection.
// `install` receives null before each new backend, so the old one is gone first. A starting
// panel takes the XEmbed tray, its watcher name and registers its host within moments of
// each other: changes of the name and of the tray are acted on once they have settled.
//
// Qt decides once per process, at its first tray icon, whether its tray icons go over D-Bus
// (a host registered at that moment) or into the XEmbed tray. That decision is made the
// first time no host is registered, before any tray icon exists, so that every tray icon of
// the run is an XEmbed one. Should Qt still have decided for D-Bus (a host registering at
// that very moment), or the tray have gone as the icon was shown, the tray icon says it
// cannot be drawn, and the tray gets the strip instead: never a tray icon that nothing draws.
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
    std::optional<int> appIndicatorVersion();

    QDBusConnection bus_;
    Install install_;
    X11TrayWatcher* tray_ = nullptr;
    StatusItem::Kind current_ = StatusItem::Kind::titleStrip;
    bool started_ = false;
    bool asking_ = false;
    bool askAgain_ = false;
    bool presenterConnected_ = false;
    bool qtTrayKindPicked_ = false;
    bool trayIconsDrawable_ = true;
    QTimer settle_;
};

}  // namespace zorvik
