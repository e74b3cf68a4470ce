// shell/desktop: adapters to the desktop's services, each behind a small class of its own:
// the appearance portal (light, dark), the launch-at-login entry, GNOME Shell's extensions,
// the notification server, the answers remembered in the user's state, another machine's
// figures from a Prometheus server, and the Qt event loop the store runs on. They include
// nothing of the shell's other rooms.

#include "shell/desktop/AppearancePortal.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace zorvik {

namespace {
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
}  // namespace

std::optional<tk::Look> lookForColorScheme(std::optional<std::uint32_t> value) {
    if (value == 1u) return tk::Look::dark;
    if (value == 2u) return tk::Look::light;
    return std::nullopt;
}

std::optional<std::uint32_t> colorSchemeValue(const QVariant& value) {
    QVariant inner = value;
    // A hostile or odd portal could nest without end: a few levels are all Read ever sends.
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    if (inner.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
    return inner.toUInt();
}

AppearancePortal::AppearancePortal(QDBusConnection bus,
                                   std::function<void(std::optional<tk::Look>)> onLook,
                                   QObject* parent)
    : QObject(parent), bus_(std::move(bus)), onLook_(std::move(onLook)) {
    if (!bus_.isConnected()) return;
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                 this, SLOT(settingChanged(QDBusMessage)));
    QDBusMessage read = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    read << appearanceGroup << colorSchemeKey;
    // The portal may be started by the bus on this call: its answer comes when it is up.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(read, 25000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusMessage reply = call->reply();
                if (changed_ || reply.type() != QDBusMessage::ReplyMessage ||
                    reply.arguments().isEmpty())
                    return;
                const auto value = colorSchemeValue(reply.arguments().constFirst());
                if (value) onLook_(lookForColorScheme(value));
            });
}

void AppearancePortal::settingChanged(const QDBusMessage& change) {
    const QVariantList arguments = change.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != appearanceGroup ||
        arguments[1].toString() != colorSchemeKey)
        return;
    changed_ = true;
    onLook_(lookForColorScheme(colorSchemeValue(arguments[2])));
}

}  // namespace zorvik
