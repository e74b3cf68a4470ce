/*
 * Finds the login's session bus without starting one, and asks a running instance over it to open
 * its panel. The lookup gets the environment and the socket test as functions;
 * keepToExistingSessionBus passes the real ones and writes the variable only when the lookup finds
 * nothing.
 */
#include "shell/app/SessionBus.h"

#include <unistd.h>

#include <QDBusMessage>
#include <cstdlib>

#include "shell/item/AppService.h"
#include "shell/panel/DisplayCheck.h"

namespace zorvik {

namespace {

std::string environmentValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Where this login's bus socket is (or would be).
std::string busSocket(const std::function<std::string(const char*)>& getenv) {
    std::string runtime = getenv("XDG_RUNTIME_DIR");
    if (runtime.empty()) runtime = "/run/user/" + std::to_string(::getuid());
    return runtime + "/bus";
}

}  // namespace

std::optional<std::string> sessionBusAddress(
    const std::function<std::string(const char*)>& getenv,
    const std::function<bool(const std::string&)>& socketExists) {
    if (std::string address = getenv("DBUS_SESSION_BUS_ADDRESS"); !address.empty()) {
        return address;
    }
    // Checked before busSocket(), whose /run/user/UID fallback is good enough to pin an address to
    // but is not reported as a bus.
    if (getenv("XDG_RUNTIME_DIR").empty()) return std::nullopt;
    const std::string socket = busSocket(getenv);
    if (!socketExists(socket)) return std::nullopt;
    return "unix:path=" + socket;
}

void keepToExistingSessionBus() {
    if (sessionBusAddress(environmentValue, socketExists)) return;
    const std::string pinned = "unix:path=" + busSocket(environmentValue);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", pinned.c_str(), 1);
}

bool askRunningInstanceToOpenPanel(QDBusConnection bus, const QString& name) {
    if (!bus.isConnected()) return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        name, QString::fromLatin1(AppService::objectPath),
        QString::fromLatin1(AppService::interfaceName), QStringLiteral("OpenPanel"));
    call << 0 << 0 << 0 << 0;
    // Waits up to five seconds while events are still processed; a timeout or a D-Bus error comes
    // back as an error message, hence false.
    return bus.call(call, QDBus::BlockWithGui, 5000).type() == QDBusMessage::ReplyMessage;
}

}  // namespace zorvik
