/*
 * Checks three small decisions about where status goes on a desktop: which kind of item two
 * availability flags lead to, whether a host counts as drawing wide icons, and which screen a
 * display name selects. The tests share no state.
 */
#include "shell/StatusItemChooser.h"

#include <gtest/gtest.h>

namespace zorvik {
namespace {

TEST(StatusItemChooser, NotifierHostFirstThenTrayThenStrip) {
    EXPECT_EQ(chooseStatusItemKind(true, true), StatusItem::Kind::notifierItem);
    EXPECT_EQ(chooseStatusItemKind(true, false), StatusItem::Kind::notifierItem);
    EXPECT_EQ(chooseStatusItemKind(false, true), StatusItem::Kind::trayIcon);
    EXPECT_EQ(chooseStatusItemKind(false, false), StatusItem::Kind::titleStrip);
}

TEST(StatusItemChooser, WideIconsOnGnomeFamilyShells) {
    struct Case {
        const char* desktop;
        const char* watcher;
        bool wide;
    };
    // The desktop value is matched by whole colon-separated entries: ubuntu:GNOME counts,
    // GNOME-Flashback does not. With no desktop name, gnome-shell as watcher is enough.
    const Case cases[] = {
        {"GNOME", "", true},       {"ubuntu:GNOME", "", true},     {"Unity", "", true},
        {"", "gnome-shell", true}, {"KDE", "plasmashell", false},  {"XFCE", "xfce4-panel", false},
        {"MATE", "", false},       {"GNOME-Flashback", "", false}, {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(
            hostDrawsWideIcons(QString::fromLatin1(c.desktop), QString::fromLatin1(c.watcher)),
            c.wide)
            << c.desktop << " / " << c.watcher;
    }
}

}  // namespace
}  // namespace zorvik

namespace zorvik {
namespace {

TEST(X11TrayWatcher, TrayOfTheDisplaysScreen) {
    // The screen is the number after the dot that follows the display number, so host:10.1 gives
    // 1. Colons inside [::1] do not start the display number. A missing, non-numeric or negative
    // screen falls back to 0.
    const std::pair<const char*, int> cases[] = {
        {":0", 0},        {":1.2", 2}, {"host:10.1", 1}, {"unix:3", 0},
        {"[::1]:0.1", 1}, {"", 0},     {":0.x", 0},      {":1.-3", 0},
    };
    for (const auto& [display, screen] : cases) {
        EXPECT_EQ(X11TrayWatcher::screenOfDisplay(QString::fromLatin1(display)), screen) << display;
    }
    // Off X11 (here: offscreen) there is no tray, and nothing breaks.
    X11TrayWatcher watcher;
    EXPECT_FALSE(watcher.trayPresent());
}

}  // namespace
}  // namespace zorvik
