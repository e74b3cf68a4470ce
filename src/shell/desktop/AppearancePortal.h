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

// The contrast for the portal's `org.freedesktop.appearance` `contrast`: 1 high, anything else
// (0 "no preference", an unknown value, no value) standard.
tk::Contrast contrastForPortal(std::optional<std::uint32_t> value);

// The truth value inside a setting's value as the portal sends it; none when it holds none.
std::optional<bool> switchValue(const QVariant& value);

// The desktop's light or dark preference and its wish for more contrast, from the
// freedesktop portal's Settings interface on the session bus: read once at start, then
// followed through SettingChanged. The contrast is the portal's own `contrast` where the portal
// has it, else GNOME's `org.gnome.desktop.a11y.interface` `high-contrast` as the portal relays
// it. Without a portal (or a bus) nothing is ever reported and the platform's palette stays.
class AppearancePortal final : public QObject {
    Q_OBJECT
  public:
    // `onLook` gets the look at start (once the portal answered) and at every change;
    // `onContrast` the same for the contrast.
    AppearancePortal(QDBusConnection bus, std::function<void(std::optional<tk::Look>)> onLook,
                     std::function<void(tk::Contrast)> onContrast = {}, QObject* parent = nullptr);

  public Q_SLOTS:
    // The portal's SettingChanged(namespace, key, value) (QtDBus delivers signals to public
    // slots only). Any other shape of message is left alone.
    void settingChanged(const QDBusMessage& change);

  private:
    // Reads one setting; `answer` gets the reply's value, or nothing on an error.
    void read(const QString& group, const QString& key,
              std::function<void(std::optional<QVariant>)> answer);

    QDBusConnection bus_;
    std::function<void(std::optional<tk::Look>)> onLook_;
    std::function<void(tk::Contrast)> onContrast_;
    bool changed_ = false;  // a change came before the first reading's answer
    bool contrastChanged_ = false;
    bool portalHasContrast_ = false;  // then GNOME's own switch is not followed
};

}  // namespace zorvik
