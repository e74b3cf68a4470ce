/*
 * Decides from the session's variables and socket files whether a display can be reached, and
 * words the message when none can. SessionEnvironment::current() takes the snapshot, and
 * missingDisplayMessage() tries Wayland, then X11, as far as the chosen platform allows. No
 * connection is opened: an existing socket file is enough to go on.
 */
#include "shell/DisplayCheck.h"

#include <sys/stat.h>

#include <cstdlib>

namespace zorvik {

namespace {

// An unset variable and an empty one both come back as "", so the checks below need not tell them
// apart.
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
    // ":0.1" gives "0" and so /tmp/.X11-unix/X0; without a dot, find() returns npos and substr()
    // keeps the whole rest.
    const std::string number = rest.substr(0, rest.find('.'));
    if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) return {};
    return "/tmp/.X11-unix/X" + number;
}

}  // namespace

SessionEnvironment SessionEnvironment::current() {
    return {variable("DISPLAY"), variable("WAYLAND_DISPLAY"), variable("QT_QPA_PLATFORM"),
            variable("XDG_RUNTIME_DIR")};
}

bool socketExists(const std::string& path) {
    struct stat info {};
    // stat() follows symbolic links, and a failure of any kind counts as no socket.
    return ::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

std::optional<std::string> missingDisplayMessage(
    const SessionEnvironment& environment,
    const std::function<bool(const std::string&)>& socketExists) {
    // The parameter socketExists hides the function of that name above, so the lookups here go
    // through what the caller passed.
    const std::string& platform = environment.platform;
    const bool onlyX11 = startsWith(platform, "xcb");
    const bool onlyWayland = startsWith(platform, "wayland");
    if (!platform.empty() && !onlyX11 && !onlyWayland) return std::nullopt;  // offscreen, …

    const std::string& wayland = environment.waylandDisplay;
    if (!onlyX11 && !wayland.empty()) {
        // An absolute name is used as it is; "wayland-0" with /run/user/1000 becomes
        // /run/user/1000/wayland-0. Without a runtime directory a relative name has no path and
        // counts as unreachable.
        const std::string path = wayland.front() == '/' ? wayland
                                 : environment.runtimeDir.empty()
                                     ? std::string()
                                     : environment.runtimeDir + "/" + wayland;
        if (!path.empty() && socketExists(path)) return std::nullopt;
    }
    const std::string& x11 = environment.display;
    if (!onlyWayland && !x11.empty()) {
        const std::string socket = localXSocket(x11);
        if (socket.empty() || socketExists(socket)) return std::nullopt;  // remote: not checked
    }
    // When both displays were tried and failed, the X11 one is named. This is empty only if every
    // variable that was considered is empty.
    const std::string tried = onlyWayland ? wayland : onlyX11 ? x11 : !x11.empty() ? x11 : wayland;
    const std::string advice = " — запустите Zorvik в сеансе рабочего стола.";
    if (tried.empty()) {
        const std::string unset = onlyWayland ? "WAYLAND_DISPLAY не задан"
                                  : onlyX11   ? "DISPLAY не задан"
                                              : "DISPLAY и WAYLAND_DISPLAY не заданы";
        return "Zorvik: нет графического сеанса (" + unset + ")" + advice;
    }
    return "Zorvik: дисплей " + tried + " недоступен" + advice;
}

}  // namespace zorvik
