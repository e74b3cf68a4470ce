/*
 * Keeps the status item matched to what the desktop offers by asking the session bus for a
 * StatusNotifier host and Qt for a tray. start() makes the first choice; after that, bus signals
 * and a repeating timer lead to reconsider(), which replaces the item only when the kind differs.
 * The new item is built by make() and handed to the install callback, which takes ownership.
 */
#include "shell/StatusItemChooser.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>
#include <QSystemTrayIcon>

#include "shell/NotifierItem.h"
#include "shell/TitleStripItem.h"
#include "shell/TrayIconItem.h"

namespace zorvik {

StatusItem::Kind chooseStatusItemKind(bool notifierHostPresent, bool x11TrayPresent) {
    if (notifierHostPresent) return StatusItem::Kind::notifierItem;
    if (x11TrayPresent) return StatusItem::Kind::trayIcon;
    return StatusItem::Kind::titleStrip;
}

bool hostDrawsWideIcons(const QString& currentDesktop, const QString& watcherProcess) {
    if (watcherProcess == QLatin1String("gnome-shell")) return true;
    // The variable is a colon-separated list: "ubuntu:GNOME" matches by its second name. Whole
    // names are compared, in any case.
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Unity"), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

StatusItemChooser::StatusItemChooser(QDBusConnection bus, Install install)
    : bus_(std::move(bus)), install_(std::move(install)) {
    // The bus watches in start() say nothing about an X11 tray, so its coming or going is noticed
    // by this timer, within about three seconds.
    poll_.setInterval(3000);
    connect(&poll_, &QTimer::timeout, this, &StatusItemChooser::reconsider);
    // A panel that just started registers its host a moment after its watcher.
    settle_.setSingleShot(true);
    settle_.setInterval(400);
    connect(&settle_, &QTimer::timeout, this, &StatusItemChooser::reconsider);
}

StatusItemChooser::~StatusItemChooser() = default;

void StatusItemChooser::start() {
    if (bus_.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(NotifierItem::watcherService, bus_,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        // The overload without arguments keeps the 400 ms interval and drops the signal's own
        // arguments. Starting a running timer restarts it, so a quick series of owner changes ends
        // in one check.
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, &settle_,
                qOverload<>(&QTimer::start));
        // A host's own signals need no settling time and go straight to reconsider(), which must
        // stay a slot of that name because the connection is made by string.
        for (const char* signal :
             {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
            bus_.connect(NotifierItem::watcherService, "/StatusNotifierWatcher",
                         NotifierItem::watcherService, signal, this, SLOT(reconsider()));
        }
    }
    current_ =
        chooseStatusItemKind(notifierHostPresent(), QSystemTrayIcon::isSystemTrayAvailable());
    // Set once current_ holds a real choice, since reconsider() compares against it.
    started_ = true;
    install_(make(current_));
    poll_.start();
}

void StatusItemChooser::reconsider() {
    if (!started_) return;
    const auto kind =
        chooseStatusItemKind(notifierHostPresent(), QSystemTrayIcon::isSystemTrayAvailable());
    if (kind == current_) return;
    // Updated before the callbacks, so current() already tells the new kind while they run.
    current_ = kind;
    install_(nullptr);
    // A separate call, so the new item is built only after the callback has returned from dropping
    // the old one.
    install_(make(kind));
}

bool StatusItemChooser::notifierHostPresent() {
    if (!bus_.isConnected() || !bus_.interface()) return false;
    // Asked first, so an absent watcher does not cost a blocking call.
    if (!bus_.interface()->isServiceRegistered(NotifierItem::watcherService)) return false;
    QDBusMessage get =
        QDBusMessage::createMethodCall(NotifierItem::watcherService, "/StatusNotifierWatcher",
                                       "org.freedesktop.DBus.Properties", "Get");
    get << QString::fromLatin1(NotifierItem::watcherService)
        << QStringLiteral("IsStatusNotifierHostRegistered");
    // Blocks this thread for at most a second without handling events; an error or a timeout
    // counts as no host.
    const QDBusReply<QDBusVariant> reply = bus_.call(get, QDBus::Block, 1000);
    return reply.isValid() && reply.value().variant().toBool();
}

QString StatusItemChooser::watcherProcessName() {
    if (!bus_.interface()) return {};
    const QDBusReply<uint> pid = bus_.interface()->servicePid(NotifierItem::watcherService);
    if (!pid.isValid()) return {};
    // The kernel ends this name with a newline, hence the trimming, and cuts it to 15 characters;
    // "gnome-shell" has 11 and fits. On failure the empty name leaves the decision to the
    // desktop's name.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

std::unique_ptr<StatusItem> StatusItemChooser::make(StatusItem::Kind kind) {
    switch (kind) {
        case StatusItem::Kind::notifierItem: {
            const bool wide = hostDrawsWideIcons(qEnvironmentVariable("XDG_CURRENT_DESKTOP"),
                                                 watcherProcessName());
            return std::make_unique<NotifierItem>(
                bus_, wide, QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
        }
        case StatusItem::Kind::trayIcon:
            return std::make_unique<TrayIconItem>();
        case StatusItem::Kind::titleStrip:
            return std::make_unique<TitleStripItem>();
    }
    // Kind::presenter has no case above and would get the strip too; chooseStatusItemKind() does
    // not return it.
    return std::make_unique<TitleStripItem>();
}

}  // namespace zorvik
