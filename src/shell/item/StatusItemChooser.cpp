/*
 * Picks the backend that stands for the application in the desktop's panel, and replaces it when
 * the desktop changes. Changes of the watcher, its hosts, the X11 tray or the presenter lead to
 * reconsider(), which asks the watcher asynchronously whether a host is registered and hands the
 * answer to decide(). That installs a new item only when the resulting kind differs from the
 * current one. The free functions hold the rules without touching the bus, while make() gathers
 * what they need with blocking calls. start() comes first: until then a presenter's connection is
 * only remembered.
 */
#include "shell/item/StatusItemChooser.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>

#include "shell/item/AppService.h"
#include "shell/item/NotifierItem.h"
#include "shell/item/TitleStripItem.h"
#include "shell/item/TrayIconItem.h"
#include "shell/panel/WindowSystem.h"

namespace zorvik {

StatusItem::Kind chooseStatusItemKind(bool notifierHostPresent, bool x11TrayPresent,
                                      bool windowsPlaceThemselves, bool trayIconsDrawable) {
    // A host wins over a tray. Where windows cannot place themselves, the notifier item is taken
    // even with no host, as it registers once a watcher appears.
    if (notifierHostPresent || !windowsPlaceThemselves) return StatusItem::Kind::notifierItem;
    if (x11TrayPresent && trayIconsDrawable) return StatusItem::Kind::trayIcon;
    return StatusItem::Kind::titleStrip;
}

NotifierHost describeNotifierHost(const QString& currentDesktop, const QString& watcherProcess,
                                  std::optional<int> indicatorVersion) {
    // Either sign is enough: the watcher's process or one whole entry of the desktop list.
    // "ubuntu:GNOME" matches by its second entry, "GNOME-Classic" alone does not.
    bool gnomeShell = watcherProcess == QLatin1String("gnome-shell");
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (name.compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0 ||
            name.compare(QLatin1String("Unity"), Qt::CaseInsensitive) == 0) {
            gnomeShell = true;
        }
    }
    if (!gnomeShell) return {};
    // An unknown version counts as too old for the wide image: 47 gives {true, true}, 46 or none
    // gives {false, true}.
    return {indicatorVersion && *indicatorVersion >= 47, true};
}

std::optional<int> appIndicatorRelease(std::optional<int> metadataVersion,
                                       const QString& shellVersion) {
    if (metadataVersion) return metadataVersion;
    bool ok = false;
    // Only the part before the first dot counts: "45.2" gives 45 and passes, "3.38" gives 3 and
    // yields no release, as does text that is not a number.
    const int major = shellVersion.section(QLatin1Char('.'), 0, 0).toInt(&ok);
    if (ok && major >= 45) return oldestEsModuleAppIndicator;
    return std::nullopt;
}

bool hostGivesScreenPositions(const QString& watcherProcess) {
    // An unknown process, given as an empty name, counts as a host with screen positions.
    return watcherProcess != QLatin1String("waybar");
}

StatusItemChooser::StatusItemChooser(QDBusConnection bus, Install install)
    : bus_(std::move(bus)), install_(std::move(install)) {
    // A panel that just started registers its host a moment after its watcher and its tray.
    settle_.setSingleShot(true);
    // Each start() of the running timer begins the wait anew, so a burst of changes ends in one
    // reconsider(), 400 ms after the last.
    settle_.setInterval(400);
    connect(&settle_, &QTimer::timeout, this, &StatusItemChooser::reconsider);
}

StatusItemChooser::~StatusItemChooser() = default;

void StatusItemChooser::start() {
    if (bus_.isConnected()) {
        auto* watcher = new QDBusServiceWatcher(NotifierItem::watcherService, bus_,
                                                QDBusServiceWatcher::WatchForOwnerChange, this);
        connect(watcher, &QDBusServiceWatcher::serviceOwnerChanged, &settle_,
                qOverload<>(&QTimer::start));
        for (const char* signal :
             {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"}) {
            bus_.connect(NotifierItem::watcherService, "/StatusNotifierWatcher",
                         NotifierItem::watcherService, signal, this, SLOT(reconsider()));
        }
    }
    // Created before the first reconsider(): without a bus that call decides at once, and decide()
    // reads the tray's presence.
    tray_ = new X11TrayWatcher(this);
    connect(tray_, &X11TrayWatcher::trayChanged, this, [this] {
        trayIconsDrawable_ = true;  // a new tray gets a tray icon again
        settle_.start();
    });
    reconsider();
}

void StatusItemChooser::reconsider() {
    // At most one question is under way; however many calls arrive meanwhile, they add up to one
    // more question.
    if (asking_) {
        askAgain_ = true;  // the answer on its way may be stale: ask once more after it
        return;
    }
    if (!bus_.isConnected()) {
        decide(false);
        return;
    }
    // Asked asynchronously: the watcher may be slow, absent (the bus answers with an error at
    // once), or live in this very process.
    QDBusMessage get =
        QDBusMessage::createMethodCall(NotifierItem::watcherService, "/StatusNotifierWatcher",
                                       "org.freedesktop.DBus.Properties", "Get");
    get << QString::fromLatin1(NotifierItem::watcherService)
        << QStringLiteral("IsStatusNotifierHostRegistered");
    asking_ = true;
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(get, 2000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* self) {
                self->deleteLater();
                // Cleared before the repeated reconsider(), which would otherwise only set
                // askAgain_ again and never ask.
                asking_ = false;
                if (askAgain_) {
                    askAgain_ = false;
                    reconsider();
                    return;
                }
                const QDBusPendingReply<QDBusVariant> reply = *self;
                // An error, a timeout after 2 s or a reply of another type counts as no host.
                decide(reply.isValid() && reply.value().variant().toBool());
            });
}

void StatusItemChooser::setPresenterConnected(bool connected) {
    if (presenterConnected_ == connected) return;
    presenterConnected_ = connected;
    if (started_) reconsider();
}

void StatusItemChooser::decide(bool notifierHostPresent) {
    const bool wayland = WindowSystem::current().wayland;
    // A connected presenter overrides whatever the host and the tray would give.
    const auto kind = presenterConnected_
                          ? StatusItem::Kind::presenter
                          : chooseStatusItemKind(notifierHostPresent, tray_ && tray_->trayPresent(),
                                                 !wayland, trayIconsDrawable_);
    // Done at most once, and before make() builds the item.
    if (!notifierHostPresent && kind != StatusItem::Kind::notifierItem && !qtTrayKindPicked_) {
        TrayIconItem::pickQtTrayKindNow();
        qtTrayKindPicked_ = true;
    }
    // The same kind keeps its item. Before the first decision current_ means nothing, hence the
    // check of started_.
    if (started_ && kind == current_) return;
    current_ = kind;
    // The old item is withdrawn before make() builds its successor.
    if (started_) install_(nullptr);
    started_ = true;
    install_(make(kind));
}

QString StatusItemChooser::watcherProcessName() {
    if (!bus_.interface()) return {};
    const QDBusReply<uint> pid = bus_.interface()->servicePid(NotifierItem::watcherService);
    if (!pid.isValid()) return {};
    // Linux cuts this name to 15 characters, which the names compared here fit, and ends it with a
    // newline, which trimmed() removes.
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid.value()));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

std::optional<int> StatusItemChooser::appIndicatorVersion() {
    const QString shell = QStringLiteral("org.gnome.Shell");
    if (!bus_.interface() || !bus_.interface()->isServiceRegistered(shell).value()) {
        return std::nullopt;
    }
    for (const char* uuid : appIndicatorExtensions) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            shell, QStringLiteral("/org/gnome/Shell"), QStringLiteral("org.gnome.Shell.Extensions"),
            QStringLiteral("GetExtensionInfo"));
        call << QString::fromLatin1(uuid);
        const QDBusReply<QVariantMap> info = bus_.call(call, QDBus::Block, 2000);
        // A failed call ends the search, so a shell that does not respond costs one wait of 2 s
        // and not one for each extension.
        if (!info.isValid()) return std::nullopt;
        // Enabled (state 1); the version is a number in the extension's metadata, when given.
        if (info.value().value(QStringLiteral("state")).toDouble() != 1) continue;
        bool ok = false;
        // A missing version converts with ok false, and the shell's own version then stands in for
        // it.
        const int version = info.value().value(QStringLiteral("version")).toInt(&ok);
        if (ok) return version;
        QDBusMessage get = QDBusMessage::createMethodCall(
            shell, QStringLiteral("/org/gnome/Shell"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << shell << QStringLiteral("ShellVersion");
        const QDBusReply<QDBusVariant> shellVersion = bus_.call(get, QDBus::Block, 2000);
        // When the shell's version cannot be read either, the empty text yields no release, and
        // the host gets no wide image.
        return appIndicatorRelease(std::nullopt, shellVersion.isValid()
                                                     ? shellVersion.value().variant().toString()
                                                     : QString());
    }
    return std::nullopt;
}

std::unique_ptr<StatusItem> StatusItemChooser::make(StatusItem::Kind kind) {
    switch (kind) {
        case StatusItem::Kind::notifierItem: {
            const QString watcher = watcherProcessName();
            const NotifierHost host = describeNotifierHost(
                qEnvironmentVariable("XDG_CURRENT_DESKTOP"), watcher, appIndicatorVersion());
            auto item = std::make_unique<NotifierItem>(
                bus_, host.wideImage,
                QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
            item->setPanelEntry(host.leftClickOpensMenu);
            item->setPositionsOnScreen(hostGivesScreenPositions(watcher));
            return item;
        }
        case StatusItem::Kind::trayIcon: {
            auto item = std::make_unique<TrayIconItem>();
            // Told while being installed: the change waits for the event loop.
            connect(
                item.get(), &TrayIconItem::undrawable, this,
                [this] {
                    // Stays false until a new tray appears, so the next decision passes over the
                    // tray icon; otherwise the same kind would be chosen again.
                    trayIconsDrawable_ = false;
                    reconsider();
                },
                Qt::QueuedConnection);
            return item;
        }
        case StatusItem::Kind::titleStrip:
            return std::make_unique<TitleStripItem>();
        case StatusItem::Kind::presenter:
            return std::make_unique<PresenterItem>();
    }
    return std::make_unique<TitleStripItem>();
}

}  // namespace zorvik
