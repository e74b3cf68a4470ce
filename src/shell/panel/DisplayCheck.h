#pragma once

#include <functional>
#include <optional>
#include <string>

namespace zorvik {

// What the session offers a window system, from the environment.
struct SessionEnvironment {
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string platform;        // QT_QPA_PLATFORM
    std::string runtimeDir;      // XDG_RUNTIME_DIR

    static SessionEnvironment current();
};

// The one line to print when Zorvik cannot reach a display, or nothing when it can as far
// as can be told without connecting: a platform that draws without a display
// (offscreen, minimal, …), a local X server's socket, a Wayland socket, or a remote X
// display (not checked). `socketExists` is asked about socket paths.
std::optional<std::string> missingDisplayMessage(
    const SessionEnvironment& environment,
    const std::function<bool(const std::string&)>& socketExists);

bool socketExists(const std::string& path);

// Which of Qt's window-system plugins are installed.
struct PlatformPlugins {
    bool x11 = false;      // xcb
    bool wayland = false;  // wayland (qt6-wayland)
};

// What start-up does with the session: the plugins for Qt to try, in order ("xcb;wayland"),
// empty to leave the choice to QT_QPA_PLATFORM; or the one line to print instead of starting.
// A reachable X display wins, also Xwayland inside a Wayland session: there the panel can
// place itself next to the item. The Wayland plugin serves a session without X.
struct PlatformChoice {
    std::string platforms;
    std::optional<std::string> problem;
};
PlatformChoice choosePlatform(const SessionEnvironment& environment, PlatformPlugins plugins,
                              const std::function<bool(const std::string&)>& socketExists);

}  // namespace zorvik
