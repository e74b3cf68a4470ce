#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QObject>
#include <QString>
#include <QVariant>
#include <cstdint>
#include <functional>
#include <optional>

#include "views/Toolkit.h"

namespace zorvik {

// The look for the portal's `org.freedesktop.appearance` `color-scheme`: 1 dark, 2 light,
// anything else (0 "no preference", an unknown value, no value) none.
std::optional<tk::Look> lookForColorScheme(std::optional<std::uint32_t> value);

// The number inside a setting's value as the portal sends it (a variant, in Read's reply a
// variant in a variant); none when it holds no unsigned number.
std::optional<std::uint32_t> colorSchemeValue(const QVariant& value);

// The desktop's light or dark preference, from the freedesktop portal's Settings interface
// on the session bus: read once at start, then followed through SettingChanged. Without a
// portal (or a bus) nothing is ever reported and the platform's palette stays.
class AppearancePortal final : public QObject {
    Q_OBJECT
  public:
    // `onLook` gets the look at start (once the portal answered) and at every change.
    AppearancePortal(QDBusConnection bus, std::function<void(std::optional<tk::Look>)> onLook,
                     QObject* parent = nullptr);

  public Q_SLOTS:
    // The portal's SettingChanged(namespace, key, value) (QtDBus delivers signals to public
    // slots only). Any other shape of message is left alone.
    void settingChanged(const QDBusMessage& change);

  private:
    QDBusConnection bus_;
    std::function<void(std::optional<tk::Look>)> onLook_;
    bool changed_ = false;  // a change came before the first reading's answer
};

}  // namespace zorvik
