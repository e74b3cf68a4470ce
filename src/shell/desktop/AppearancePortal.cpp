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
const QString contrastKey = QStringLiteral("contrast");
const QString gnomeAccessibilityGroup = QStringLiteral("org.gnome.desktop.a11y.interface");
const QString highContrastKey = QStringLiteral("high-contrast");

QVariant unwrapped(const QVariant& value) {
    QVariant inner = value;
    // A hostile or odd portal could nest without end: a few levels are all Read ever sends.
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        inner = qvariant_cast<QDBusVariant>(inner).variant();
    return inner;
}
}  // namespace

tk::Contrast contrastForPortal(std::optional<std::uint32_t> value) {
    return value == 1u ? tk::Contrast::high : tk::Contrast::standard;
}

std::optional<bool> switchValue(const QVariant& value) {
    const QVariant inner = unwrapped(value);
    if (inner.metaType() != QMetaType::fromType<bool>()) return std::nullopt;
    return inner.toBool();
}

std::optional<tk::Look> lookForColorScheme(std::optional<std::uint32_t> value) {
    if (value == 1u) return tk::Look::dark;
    if (value == 2u) return tk::Look::light;
    return std::nullopt;
}

std::optional<std::uint32_t> colorSchemeValue(const QVariant& value) {
    const QVariant inner = unwrapped(value);
    if (inner.metaType() != QMetaType::fromType<uint>()) return std::nullopt;
    return inner.toUInt();
}

AppearancePortal::AppearancePortal(QDBusConnection bus,
                                   std::function<void(std::optional<tk::Look>)> onLook,
                                   std::function<void(tk::Contrast)> onContrast, QObject* parent)
    : QObject(parent),
      bus_(std::move(bus)),
      onLook_(std::move(onLook)),
      onContrast_(std::move(onContrast)) {
    if (!bus_.isConnected()) return;
    bus_.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
                 this, SLOT(settingChanged(QDBusMessage)));
    read(appearanceGroup, colorSchemeKey, [this](std::optional<QVariant> value) {
        if (changed_ || !value) return;
        const auto scheme = colorSchemeValue(*value);
        if (scheme) onLook_(lookForColorScheme(scheme));
    });
    if (!onContrast_) return;
    read(appearanceGroup, contrastKey, [this](std::optional<QVariant> value) {
        if (contrastChanged_) return;
        if (value) {
            if (const auto contrast = colorSchemeValue(*value)) {
                portalHasContrast_ = true;
                onContrast_(contrastForPortal(contrast));
                return;
            }
        }
        // A portal without the key (before version 1.18): GNOME's own switch.
        read(gnomeAccessibilityGroup, highContrastKey, [this](std::optional<QVariant> value) {
            if (contrastChanged_ || portalHasContrast_ || !value) return;
            if (const auto high = switchValue(*value))
                onContrast_(*high ? tk::Contrast::high : tk::Contrast::standard);
        });
    });
}

void AppearancePortal::read(const QString& group, const QString& key,
                            std::function<void(std::optional<QVariant>)> answer) {
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                       QStringLiteral("Read"));
    call << group << key;
    // The portal may be started by the bus on this call: its answer comes when it is up.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, 25000), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [answer = std::move(answer)](QDBusPendingCallWatcher* pending) {
                pending->deleteLater();
                const QDBusMessage reply = pending->reply();
                if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
                    answer(std::nullopt);
                    return;
                }
                answer(reply.arguments().constFirst());
            });
}

void AppearancePortal::settingChanged(const QDBusMessage& change) {
    const QVariantList arguments = change.arguments();
    if (arguments.size() != 3) return;
    const QString group = arguments[0].toString();
    const QString key = arguments[1].toString();
    if (group == appearanceGroup && key == colorSchemeKey) {
        changed_ = true;
        onLook_(lookForColorScheme(colorSchemeValue(arguments[2])));
    } else if (onContrast_ && group == appearanceGroup && key == contrastKey) {
        contrastChanged_ = true;
        portalHasContrast_ = true;
        onContrast_(contrastForPortal(colorSchemeValue(arguments[2])));
    } else if (onContrast_ && !portalHasContrast_ && group == gnomeAccessibilityGroup &&
               key == highContrastKey) {
        const auto high = switchValue(arguments[2]);
        if (!high) return;
        contrastChanged_ = true;
        onContrast_(*high ? tk::Contrast::high : tk::Contrast::standard);
    }
}

}  // namespace zorvik
