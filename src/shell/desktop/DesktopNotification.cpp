#include "shell/desktop/DesktopNotification.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace zorvik {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

DesktopNotification::DesktopNotification(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {
    bus_.connect(service, path, service, QStringLiteral("ActionInvoked"), this,
                 SLOT(onActionInvoked(uint, QString)));
    bus_.connect(service, path, service, QStringLiteral("NotificationClosed"), this,
                 SLOT(onClosed(uint, uint)));
}

void DesktopNotification::show(const QString& summary, const QString& body,
                               const QStringList& actions) {
    QDBusMessage call =
        QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("zorvik"));
    // A question stays until it is answered (Plasma and Cinnamon would take it off the screen
    // after a few seconds, before a person who looked away saw it); a message goes by.
    const int expireTimeout = actions.isEmpty() ? -1 : 0;
    call << QStringLiteral("Zorvik") << id_ << QStringLiteral("zorvik") << summary << body
         << actions << hints << expireTimeout;
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 5000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            // No server on the bus (yet): nothing was shown. A reply that came too late may
            // still be shown, so that is only a failure.
            if (reply.error().type() == QDBusError::ServiceUnknown) emit serverMissing();
            emit failed();
            return;
        }
        id_ = reply.value();
    });
}

void DesktopNotification::onActionInvoked(uint id, const QString& key) {
    if (id_ != 0 && id == id_) emit actionInvoked(key);
}

void DesktopNotification::onClosed(uint id, uint reason) {
    if (id_ == 0 || id != id_) return;
    id_ = 0;
    emit closed(reason >= 1 && reason <= 3 ? static_cast<Closed>(reason) : Closed::other);
}

}  // namespace zorvik
