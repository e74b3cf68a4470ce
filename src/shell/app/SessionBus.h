#pragma once

#include <QDBusConnection>
#include <functional>
#include <optional>
#include <string>

namespace zorvik {

// The session bus of this login, if there is one: DBUS_SESSION_BUS_ADDRESS when set, else
// the bus socket in XDG_RUNTIME_DIR when it exists. `getenv` reads the environment,
// `socketExists` is asked about the socket path. Nothing is started to find it.
std::optional<std::string> sessionBusAddress(
    const std::function<std::string(const char*)>& getenv,
    const std::function<bool(const std::string&)>& socketExists);

// Called first thing: when the session has no bus, D-Bus must not start one for us (its
// "autolaunch" leaves a daemon behind on X11). The address is then pinned to where the
// session's bus would be, so that every connection attempt simply fails and Zorvik has no
// D-Bus presence.
void keepToExistingSessionBus();

// Asks a running Zorvik on the session bus to open its panel (no position known). False
// when there is no bus, no running Zorvik on it, or it did not answer.
// `name`: the running Zorvik's bus name (AppService::busName).
bool askRunningInstanceToOpenPanel(QDBusConnection bus, const QString& name);

}  // namespace zorvik
