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

TEST(StatusItemChooser, NoStripWhereTheCompositorPlacesEveryWindow) {
    EXPECT_EQ(chooseStatusItemKind(false, false, false), StatusItem::Kind::notifierItem);
    EXPECT_EQ(chooseStatusItemKind(true, false, false), StatusItem::Kind::notifierItem);
}

TEST(StatusItemChooser, WideIconsOnGnomeFamilyShells) {
    struct Case {
        const char* desktop;
        const char* watcher;
        bool wide;
    };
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
