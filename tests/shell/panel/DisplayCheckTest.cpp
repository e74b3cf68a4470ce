/*
 * Runs tables of session environments through two decisions: whether a display can be reached, and
 * which Qt platform plugins to try. Both functions get the environment as plain strings and a
 * lambda that answers whether a socket path exists, so the results don't depend on the machine
 * running the tests. missingDisplayMessage yields either nothing or one line for the user.
 * choosePlatform also takes the installed plugins, and yields a platform list or such a line. The
 * four strings of an environment are the X display, the Wayland display, the platform asked for
 * and the runtime directory.
 */
#include "shell/panel/DisplayCheck.h"

#include <gtest/gtest.h>

#include <set>

namespace zorvik {
namespace {

TEST(DisplayCheck, SaysInOneLineWhenNoDisplayCanBeReached) {
    const std::set<std::string> sockets = {"/tmp/.X11-unix/X0", "/run/user/1000/wayland-0"};
    // Stands in for the file system: display 0 and wayland-0 have sockets, while 5, 7 and
    // wayland-1 have none.
    const auto exists = [&](const std::string& path) { return sockets.count(path) > 0; };
    struct Case {
        SessionEnvironment environment;
        bool reachable;
        const char* mentions;  // part of the message when unreachable
    };
    // Once a platform is named, just its own display counts: "xcb" fails although wayland-0 is
    // there. ":0.0" and "unix:0" both lead to the socket X0, so a screen number or a "unix" host
    // must not spoil the lookup.
    const Case cases[] = {
        {{":0", "", "", ""}, true, ""},
        {{":0.0", "", "xcb", ""}, true, ""},
        {{"unix:0", "", "", ""}, true, ""},
        {{"", "wayland-0", "", "/run/user/1000"}, true, ""},
        {{"", "", "offscreen", ""}, true, ""},
        {{"remote.example:10", "", "", ""}, true, ""},  // remote X: left to Qt
        {{"", "", "", ""}, false, "DISPLAY и WAYLAND_DISPLAY не заданы"},
        {{"", "", "xcb", ""}, false, "(DISPLAY не задан)"},
        {{":5", "", "", ""}, false, ":5"},
        {{"", "wayland-1", "", "/run/user/1000"}, false, "wayland-1"},
        {{"", "wayland-0", "", ""}, false, "wayland-0"},  // no runtime directory
        {{"", "wayland-0", "xcb", "/run/user/1000"}, false, "(DISPLAY не задан)"},  // X11 asked for
        {{":0", "", "wayland", ""}, false, "(WAYLAND_DISPLAY не задан)"},
        {{":7", "wayland-0", "", "/run/user/1000"}, true, ""},  // Wayland is there
    };
    for (const auto& c : cases) {
        const auto message = missingDisplayMessage(c.environment, exists);
        const std::string label = c.environment.display + "|" + c.environment.waylandDisplay + "|" +
                                  c.environment.platform;
        // A message means unreachable, hence the negation.
        EXPECT_EQ(!message.has_value(), c.reachable) << label;
        if (message) {
            EXPECT_NE(message->find(c.mentions), std::string::npos) << label << ": " << *message;
            EXPECT_EQ(message->find('\n'), std::string::npos);
            // rfind from position 0 can match just at the start, so this is a prefix test.
            EXPECT_EQ(message->rfind("Zorvik: ", 0), 0u);
        }
    }
}

TEST(DisplayCheck, ChoosesXFirstThenWaylandAmongTheInstalledPlugins) {
    const std::set<std::string> sockets = {"/tmp/.X11-unix/X0", "/run/user/1000/wayland-0"};
    const auto exists = [&](const std::string& path) { return sockets.count(path) > 0; };
    const PlatformPlugins both{true, true}, onlyX11{true, false}, onlyWayland{false, true};
    struct Case {
        SessionEnvironment environment;
        PlatformPlugins plugins;
        const char* platforms;  // empty: Qt's own choice, or not started
        const char* problem;    // part of the line printed instead of starting; empty: starts
    };
    // The display is looked up before the plugin. With ":5" there is no socket X5, so Wayland is
    // what remains, and with the X11 plugin alone the line names the package "qt6-wayland" instead
    // of listing "xcb".
    const Case cases[] = {
        // A Wayland session with Xwayland: X11 first, Wayland if X fails.
        {{":0", "wayland-0", "", "/run/user/1000"}, both, "xcb;wayland", ""},
        {{":0", "wayland-0", "", "/run/user/1000"}, onlyX11, "xcb", ""},
        {{":0", "wayland-0", "", "/run/user/1000"}, onlyWayland, "wayland", ""},
        // Wayland alone.
        {{"", "wayland-0", "", "/run/user/1000"}, both, "wayland", ""},
        {{"", "wayland-0", "", "/run/user/1000"}, onlyX11, "", "qt6-wayland"},
        {{":5", "wayland-0", "", "/run/user/1000"}, onlyX11, "", "qt6-wayland"},  // X is gone
        // X11 alone.
        {{":0", "", "", ""}, both, "xcb", ""},
        {{":0", "", "", ""}, onlyWayland, "", "xcb"},
        // The user's choice stands, when its plugin is there.
        {{":0", "wayland-0", "wayland", "/run/user/1000"}, both, "", ""},
        {{":0", "wayland-0", "wayland", "/run/user/1000"}, onlyX11, "", "qt6-wayland"},
        {{":0", "wayland-0", "xcb", "/run/user/1000"}, onlyWayland, "", "xcb"},
        {{"", "", "offscreen", ""}, PlatformPlugins{}, "", ""},
        // No display at all: the display's line.
        {{"", "", "", ""}, both, "", "DISPLAY и WAYLAND_DISPLAY не заданы"},
    };
    for (const auto& c : cases) {
        const auto choice = choosePlatform(c.environment, c.plugins, exists);
        const std::string label = c.environment.display + "|" + c.environment.waylandDisplay + "|" +
                                  c.environment.platform + "|" + std::to_string(c.plugins.x11) +
                                  std::to_string(c.plugins.wayland);
        EXPECT_EQ(choice.platforms, c.platforms) << label;
        // An empty platform list has two meanings, so the problem is checked on its own to tell
        // "Qt decides" from "does not start".
        EXPECT_EQ(choice.problem.has_value(), *c.problem != '\0') << label;
        if (choice.problem) {
            EXPECT_NE(choice.problem->find(c.problem), std::string::npos)
                << label << ": " << *choice.problem;
            EXPECT_EQ(choice.problem->find('\n'), std::string::npos);
            EXPECT_EQ(choice.problem->rfind("Zorvik: ", 0), 0u);
        }
    }
}

}  // namespace
}  // namespace zorvik
