#include "shell/DisplayCheck.h"

#include <gtest/gtest.h>

#include <set>

namespace zorvik {
namespace {

TEST(DisplayCheck, SaysInOneLineWhenNoDisplayCanBeReached) {
    // Only X display 0 and wayland-0 exist, so :5, :7 and wayland-1 stand for displays that are
    // gone.
    const std::set<std::string> sockets = {"/tmp/.X11-unix/X0", "/run/user/1000/wayland-0"};
    const auto exists = [&](const std::string& path) { return sockets.count(path) > 0; };
    struct Case {
        SessionEnvironment environment;
        bool reachable;
        const char* mentions;  // part of the message when unreachable
    };
    // The values are X display, Wayland display, platform and runtime directory. With no platform
    // asked for, one reachable display is enough: :7 is gone, but wayland-0 makes the row pass.
    // With xcb or wayland asked for, only that display counts. The Wayland socket is looked up in
    // the runtime directory, so the name alone doesn't do.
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
        EXPECT_EQ(!message.has_value(), c.reachable) << label;
        if (message) {
            EXPECT_NE(message->find(c.mentions), std::string::npos) << label << ": " << *message;
            EXPECT_EQ(message->find('\n'), std::string::npos);
            // Searching backwards from position 0 can only match at the start, so this tests the
            // prefix.
            EXPECT_EQ(message->rfind("Zorvik: ", 0), 0u);
        }
    }
}

}  // namespace
}  // namespace zorvik
