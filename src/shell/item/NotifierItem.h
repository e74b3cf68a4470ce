#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "shell/item/DBusTypes.h"
#include "shell/item/StatusItem.h"
#include "shell/panel/Placement.h"

class QDBusServiceWatcher;

namespace zorvik {

class NotifierItemAdaptor;
class MenuExporter;

// The status item as our own StatusNotifierItem on the session bus, with its context menu
// exported as a DBusMenu. It registers with org.kde.StatusNotifierWatcher, and again
// whenever a watcher appears on the bus (a panel started or restarted after us).
//
// The icon: hosts that draw a wide icon at its natural width get the styled title as a PNG
// of a fixed width at scale 1 and no pixmap (a pixmap would win over it); two alternating
// files in the runtime directory, so the host reloads it. The others get the four-bar load
// icon as a pixmap, and their label shows the plain title. On hosts where a left click opens
// the menu, the menu starts with an entry that opens the panel.
//
// The host re-reads the item on every signal, so a signal goes out only for what a person can
// see change: the icon when its pixels change, the tooltip and label when their text changes,
// the label at most once a tick. A host shows the tooltip only under the pointer, so while the
// pointer is away from the panels a changed tooltip waits for it, or for `toolTipRest`.
// The hosts' reads of the tooltip and the title (Get, or GetAll) tell what they act on: a
// changed tooltip a host has read meanwhile (with the rest, after a new icon) is not announced
// again, nor one that changed with the icon when the hosts read the tooltip with the icon (in
// one GetAll); `toolTipRest` runs from the hosts' last read; and after `unansweredLimit`
// announcements in a row that no host answered by reading it, the hosts get no more until one
// reads it again.
class NotifierItem final : public StatusItem {
    Q_OBJECT
  public:
    static constexpr const char* watcherService = "org.kde.StatusNotifierWatcher";
    static constexpr const char* itemPath = "/StatusNotifierItem";
    static constexpr const char* menuPath = "/MenuBar";

    // Monotonic seconds: the label's announcements are spaced by it.
    using Clock = std::function<double()>;
    // The shortest gap between two label announcements: a tick, less the timer's slack.
    static constexpr double labelInterval = 0.9;
    // Whether the pointer may be on the item (where a host shows its tooltip). By default: on
    // X11 outside Wayland sessions, pointerMayBeOnPanel at the pointer; elsewhere, where the
    // pointer's place is not known, always.
    using PointerCheck = std::function<bool()>;
    // The longest a changed tooltip waits while the pointer is away from the panels.
    static constexpr double toolTipRest = 10;
    // Announcements of the tooltip or the title in a row that no host read back, after which
    // they are no longer sent.
    static constexpr int unansweredLimit = 3;
    // The properties whose reads by the hosts are followed.
    enum class Property { toolTip, title };

    // `runtimeDirectory` holds the title images for wide-icon hosts.
    NotifierItem(QDBusConnection bus, bool wideIconHost, QString runtimeDirectory, Clock clock = {},
                 PointerCheck pointerMayBeOnItem = {});
    ~NotifierItem() override;

    Kind kind() const override { return Kind::notifierItem; }
    void setTitle(const StatusTitle& title) override;
    // While the panel is open the tooltip, the title and the icon's description are empty: hosts
    // build their tooltip from them (XFCE's from the title and the description), and hide it
    // when they are. A change meanwhile waits for the panel to close.
    void setPanelOpen(bool open) override;
    // Whether the host's Activate positions are places on the screen; when not, a click tells
    // no place (an empty anchor).
    void setPositionsOnScreen(bool onScreen) { positionsOnScreen_ = onScreen; }

    // False when the bus refused our name or objects.
    bool isExported() const { return exported_; }
    const QString& serviceName() const { return serviceName_; }
    // For hosts where a left click opens the menu: its first entry opens the panel.
    void setPanelEntry(bool on);
    // Asks the watcher to show us (asynchronously).
    void registerWithWatcher();

    // The exported properties.
    QString iconName() const { return iconName_; }
    const SniImageList& iconPixmap() const { return iconPixmap_; }
    SniToolTip toolTip() const;
    QString title() const;
    QString label() const { return label_; }
    static QString labelGuide();
    // The title in words, for screen readers.
    QString accessibleDescription() const;

    // Methods the host calls.
    void activate(int x, int y);
    // A host read the property (by Get or GetAll), or the icon's pixmaps.
    void hostRead(Property property);
    void hostReadIcon();
    void contextMenu(int x, int y);

  signals:
    // Emitted each time a registration call was answered by the watcher.
    void registered(bool ok);

  private:
    // Announcements of the property in a row that no host read back.
    int& unanswered(Property property) {
        return property == Property::toolTip ? toolTipUnanswered_ : titleUnanswered_;
    }
    // Tells the hosts the property changed, unless they have shown they do not read it.
    void announce(Property property);

    QDBusConnection bus_;
    bool wideIconHost_;
    QString runtimeDirectory_;
    QString serviceName_;
    bool exported_ = false;
    bool positionsOnScreen_ = true;
    NotifierItemAdaptor* adaptor_ = nullptr;
    std::unique_ptr<MenuExporter> menu_;
    QDBusServiceWatcher* watcher_ = nullptr;

    Clock clock_;
    PointerCheck pointerMayBeOnItem_;
    QString plain_;
    std::optional<double> toolTipAnnouncedAt_;
    // Whether the hosts have the current tooltip: they read it, or were told it changed.
    bool toolTipKnown_ = false;
    int toolTipUnanswered_ = 0;
    // Whether a host read the icon in this turn of the event loop (a GetAll reads the tooltip
    // in the same turn).
    bool iconJustRead_ = false;
    // Whether the hosts read the tooltip along with the icon (all properties at once): then a
    // tooltip that changed with the icon is not announced on its own.
    bool iconBringsToolTip_ = false;
    int titleUnanswered_ = 0;
    LoadBars bars_{};
    std::vector<TitleRun> runs_;
    QString iconName_;
    SniImageList iconPixmap_;
    QString label_;
    std::optional<double> labelAnnouncedAt_;
    bool labelPending_ = false;
    int imageGeneration_ = 0;
    bool hasTitle_ = false;
    bool panelOpen_ = false;
    // Where the pointer was on the item when the host opened our menu (X11 only).
    std::optional<QPoint> menuOpenedAt_;
};

// Whether a host's click position can stand for the item's place: it lies on a screen, in the
// band its panels reserve (outside the screen's available area). Some hosts (MATE's) send a
// position relative to their applet instead, which lands inside the available area.
bool isPlausibleItemPoint(QPoint point, const std::vector<ScreenArea>& screens);

// The point that stands for the item after a click the host reports at `host` while the
// pointer is at `pointer`: the host's point when it is plausible, unless the pointer is on a
// panel's band too and far from it (a click leaves the pointer on the item, so the host's
// point was not in screen coordinates after all); otherwise the pointer.
QPoint itemPoint(QPoint host, QPoint pointer, const std::vector<ScreenArea>& screens);

// The item's place when the entry of the host's menu opens the panel (the host tells no place
// then): the pointer where the host opened the menu (`pointerAtMenu`), when it lay on a
// panel's band; otherwise the right end of the band the primary screen's top panel reserves,
// where GNOME Shell's top bar keeps status items, or that screen's top right corner when it
// reserves none. Empty with no screens.
QRect hostMenuAnchor(std::optional<QPoint> pointerAtMenu, const std::vector<ScreenArea>& screens);

// Whether a pointer at `pointer` may be on a status item: within a panel's thickness of an edge
// of the screen it is on, where panels sit (reserving room or not), or on no known screen.
bool pointerMayBeOnPanel(QPoint pointer, const std::vector<ScreenArea>& screens);

// The item's place from a point on it and the window under that point: when the window is a
// panel (a bar along a screen edge, at most 96 px thick), a square the panel's thickness on
// the point; otherwise an icon-sized square around it (anchorAround).
QRect itemPlace(QPoint point, std::optional<QRect> windowUnder);

}  // namespace zorvik
