// shell/panel: the panel's window and where it goes. The popover that holds the panel view,
// its placement beside the item on the screen, the window system in use (X11, Xwayland or
// Wayland) and the check for a usable display. Nothing here knows the status item.

#include "shell/panel/DisplayCheck.h"

#include <sys/stat.h>

#include <cstdlib>

namespace zorvik {

namespace {

std::string variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The socket of a local X display ":N" or ":N.S" (also "unix:N"); empty for remote ones.
std::string localXSocket(const std::string& display) {
    std::string rest;
    if (startsWith(display, ":")) {
        rest = display.substr(1);
    } else if (startsWith(display, "unix:")) {
        rest = display.substr(5);
    } else {
        return {};
    }
    // Drops the screen number: ":1.0" gives "1" and so "/tmp/.X11-unix/X1". Without a dot, find
    // returns npos and substr keeps the whole rest.
    const std::string number = rest.substr(0, rest.find('.'));
    // Anything but plain digits also returns empty, which x11Reachable treats like a remote
    // display: not checked, counted as reachable.
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
    return "/tmp/.X11-unix/X" + number;
}

std::string waylandSocket(const SessionEnvironment& environment) {
    const std::string& wayland = environment.waylandDisplay;
    if (wayland.empty()) return {};
    // An absolute WAYLAND_DISPLAY is the socket path itself; a bare name is looked up in the
    // runtime directory, so "wayland-0" with "/run/user/1000" gives "/run/user/1000/wayland-0".
    // With no runtime directory the result is empty, which waylandReachable counts as unreachable.
    if (wayland.front() == '/') return wayland;
    return environment.runtimeDir.empty() ? std::string() : environment.runtimeDir + "/" + wayland;
}

bool waylandReachable(const SessionEnvironment& environment,
                      const std::function<bool(const std::string&)>& socketExists) {
    const std::string path = waylandSocket(environment);
    return !path.empty() && socketExists(path);
}

bool x11Reachable(const SessionEnvironment& environment,
                  const std::function<bool(const std::string&)>& socketExists) {
    if (environment.display.empty()) return false;
    const std::string socket = localXSocket(environment.display);
    return socket.empty() || socketExists(socket);  // remote: not checked
}

const char* const advice = " — запустите Zorvik в сеансе рабочего стола.";
const char* const noWaylandPlugin =
    "Zorvik: для сеанса Wayland без X11 нужен модуль Qt для Wayland (пакет qt6-wayland).";
const char* const noX11Plugin = "Zorvik: нет модуля Qt для X11 (xcb) — переустановите Qt 6.";

}  // namespace

SessionEnvironment SessionEnvironment::current() {
    return {variable("DISPLAY"), variable("WAYLAND_DISPLAY"), variable("QT_QPA_PLATFORM"),
            variable("XDG_RUNTIME_DIR")};
}

bool socketExists(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, and a plain file at the path does not count. Success shows only
    // that a socket file is there, not that a server answers on it.
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::optional<std::string> missingDisplayMessage(
    const SessionEnvironment& environment,
    const std::function<bool(const std::string&)>& socketExists) {
    const std::string& platform = environment.platform;
    // Prefixes are matched so that variants such as "wayland-egl" count too. With an empty
    // platform both flags are false and either window system will do.
    const bool onlyX11 = startsWith(platform, "xcb");
    const bool onlyWayland = startsWith(platform, "wayland");
    if (!platform.empty() && !onlyX11 && !onlyWayland) return std::nullopt;  // offscreen, …

    if (!onlyX11 && waylandReachable(environment, socketExists)) return std::nullopt;
    if (!onlyWayland && x11Reachable(environment, socketExists)) return std::nullopt;
    const std::string& wayland = environment.waylandDisplay;
    const std::string& x11 = environment.display;
    // The display to name in the message: the forced system's own, else X before Wayland. With
    // DISPLAY ":5" and WAYLAND_DISPLAY "wayland-0" both unreachable, it is ":5".
    const std::string tried = onlyWayland ? wayland : onlyX11 ? x11 : !x11.empty() ? x11 : wayland;
    if (tried.empty()) {
        const std::string unset = onlyWayland ? "WAYLAND_DISPLAY не задан"
                                  : onlyX11   ? "DISPLAY не задан"
                                              : "DISPLAY и WAYLAND_DISPLAY не заданы";
        return "Zorvik: нет графического сеанса (" + unset + ")" + advice;
    }
    return "Zorvik: дисплей " + tried + " недоступен" + advice;
}

PlatformChoice choosePlatform(const SessionEnvironment& environment, PlatformPlugins plugins,
                              const std::function<bool(const std::string&)>& socketExists) {
    // Past this point either QT_QPA_PLATFORM is set or at least one display counts as reachable;
    // the last return relies on that.
    if (auto problem = missingDisplayMessage(environment, socketExists)) return {{}, problem};
    const std::string& asked = environment.platform;
    if (!asked.empty()) {
        if (startsWith(asked, "wayland") && !plugins.wayland) return {{}, noWaylandPlugin};
        if (startsWith(asked, "xcb") && !plugins.x11) return {{}, noX11Plugin};
        // Neither a list nor a problem: the choice stays with QT_QPA_PLATFORM.
        return {};
    }
    std::string platforms;
    const auto add = [&platforms](const char* name) {
        platforms += (platforms.empty() ? "" : ";") + std::string(name);
    };
    // xcb is added first because Qt tries the list in order; with both usable the result is
    // "xcb;wayland".
    if (plugins.x11 && x11Reachable(environment, socketExists)) add("xcb");
    const bool wayland = waylandReachable(environment, socketExists);
    if (plugins.wayland && wayland) add("wayland");
    if (!platforms.empty()) return {platforms, std::nullopt};
    // Reached only when a reachable system lacks its plugin. If Wayland is reachable, its plugin
    // is missing and is the one reported, even when X is reachable too; otherwise X was the
    // reachable one.
    return {{}, wayland ? noWaylandPlugin : noX11Plugin};
}

}  // namespace zorvik
