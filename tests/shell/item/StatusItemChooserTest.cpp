/*
 * Pins down how facts about the desktop turn into a status item. Most tests feed tables of inputs
 * to free functions: one picks the kind of item, others describe a notifier host, find the
 * AppIndicator release or read the screen from a display name. The release found by
 * appIndicatorRelease is what describeNotifierHost takes as its version, and one test chains the
 * two. The TrayIconItem and X11TrayWatcher tests create real objects instead and count on an
 * offscreen run, where no tray exists.
 */
#include "shell/item/StatusItemChooser.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "shell/item/TrayIconItem.h"

namespace zorvik {
namespace {

// The two-argument calls lean on the defaults for the other parameters, which must act as true: a
// false for window placement would turn the last result into notifierItem, and a false for
// drawable icons would turn the third into titleStrip.
TEST(StatusItemChooser, NotifierHostFirstThenTrayThenStrip) {
    EXPECT_EQ(chooseStatusItemKind(true, true), StatusItem::Kind::notifierItem);
    EXPECT_EQ(chooseStatusItemKind(true, false), StatusItem::Kind::notifierItem);
    EXPECT_EQ(chooseStatusItemKind(false, true), StatusItem::Kind::trayIcon);
    EXPECT_EQ(chooseStatusItemKind(false, false), StatusItem::Kind::titleStrip);
}

TEST(StatusItemChooser, ATrayThatCannotDrawOurIconGetsTheStrip) {
    // host, tray, windows placed by us, tray icons drawable → kind
    struct Case {
        bool host, tray, trayIconsDrawable;
        StatusItem::Kind kind;
    };
    const Case cases[] = {
        {false, true, false, StatusItem::Kind::titleStrip},
        {false, false, false, StatusItem::Kind::titleStrip},
        {true, true, false, StatusItem::Kind::notifierItem},
        {false, true, true, StatusItem::Kind::trayIcon},
    };
    for (const auto& c : cases) {
        // Window placement stays true so that the strip remains a possible answer. Drawability
        // decides only when there is a tray and no host: {false, true} gives the strip or the tray
        // icon by that flag alone, while a host wins even with it false.
        EXPECT_EQ(chooseStatusItemKind(c.host, c.tray, true, c.trayIconsDrawable), c.kind)
            << c.host << c.tray << c.trayIconsDrawable;
    }
}

TEST(TrayIconItem, ShownWhereNoTrayTakesItItSaysSoAndHides) {
    // Here (offscreen) no XEmbed tray takes the icon: it must not stay shown, undrawn.
    TrayIconItem item;
    // The spy has to exist before the first setTitle, because the signal is expected during that
    // call and no event loop runs here to deliver it later.
    QSignalSpy undrawable(&item, &TrayIconItem::undrawable);
    item.setTitle(makeStatusTitle(12, std::nullopt, 40, 63));
    EXPECT_EQ(undrawable.count(), 1);
    EXPECT_FALSE(item.iconShown());
    // The CPU load goes from 12 to 80, so this is a real title change and not a repeat that could
    // be dropped early. The count staying at 1 shows that the signal is not sent again with each
    // update.
    item.setTitle(makeStatusTitle(80, std::nullopt, 40, 63));  // told once
    EXPECT_EQ(undrawable.count(), 1);
    EXPECT_FALSE(item.iconShown());
}

TEST(TrayIconItem, NoToolTipWhileThePanelIsOpen) {
    TrayIconItem item;
    const StatusTitle first = makeStatusTitle(12, std::nullopt, 40, 63);
    // Differs from the first title in the CPU load, 13 against 12, so the last check can tell the
    // newest title from a stale one.
    const StatusTitle second = makeStatusTitle(13, std::nullopt, 40, 63);
    item.setTitle(first);
    EXPECT_EQ(item.toolTip(), QString::fromStdString(first.plain));
    item.setPanelOpen(true);
    EXPECT_EQ(item.toolTip(), QString());
    // A title that arrives while the panel is open must be kept but not shown. Closing the panel
    // then brings back this one, not the tooltip that was there when it opened.
    item.setTitle(second);
    EXPECT_EQ(item.toolTip(), QString()) << "a new title waits for the panel to close";
    item.setPanelOpen(false);
    EXPECT_EQ(item.toolTip(), QString::fromStdString(second.plain));
}

TEST(StatusItemChooser, WaybarAloneTellsNoPlaceOnTheScreen) {
    // The empty name stands for a host that did not identify itself, and it counts as giving
    // positions.
    for (const char* host : {"gnome-shell", "plasmashell", "xfce4-panel", "mate-panel", ""}) {
        EXPECT_TRUE(hostGivesScreenPositions(QString::fromLatin1(host))) << host;
    }
    EXPECT_FALSE(hostGivesScreenPositions(QStringLiteral("waybar")));
}

TEST(StatusItemChooser, NoStripWhereTheCompositorPlacesEveryWindow) {
    // With the third argument false a strip could not be put where it belongs, so the notifier
    // item is chosen even though no host is present.
    EXPECT_EQ(chooseStatusItemKind(false, false, false), StatusItem::Kind::notifierItem);
    EXPECT_EQ(chooseStatusItemKind(true, false, false), StatusItem::Kind::notifierItem);
}

TEST(StatusItemChooser, GnomeFamilyShellsByTheirAppIndicatorVersion) {
    struct Case {
        const char* desktop;
        const char* watcher;
        std::optional<int> version;
        bool wide;
        bool menuOnLeftClick;
    };
    // Either the desktop or the watcher name is enough to recognise the family, and "ubuntu:GNOME"
    // shows that the desktop may be a colon-separated list. "GNOME-Flashback" must not match
    // merely because it begins with GNOME. The version counts only inside the family: 47 gives the
    // wide image under gnome-shell but not under plasmashell.
    const Case cases[] = {
        {"GNOME", "gnome-shell", 46, false, true},  // Debian 12: glyph and label
        {"GNOME", "gnome-shell", 47, true, true},   // the wide image from 47
        {"ubuntu:GNOME", "", 58, true, true},
        {"", "gnome-shell", std::nullopt, false, true},  // version unknown: the safe glyph
        {"Unity", "", 35, false, true},
        {"KDE", "plasmashell", 47, false, false},
        {"XFCE", "xfce4-panel", std::nullopt, false, false},
        {"MATE", "", std::nullopt, false, false},
        {"GNOME-Flashback", "", std::nullopt, false, false},
        {"", "", std::nullopt, false, false},
    };
    for (const auto& c : cases) {
        const NotifierHost host = describeNotifierHost(QString::fromLatin1(c.desktop),
                                                       QString::fromLatin1(c.watcher), c.version);
        EXPECT_EQ(host.wideImage, c.wide) << c.desktop << " / " << c.watcher;
        EXPECT_EQ(host.leftClickOpensMenu, c.menuOnLeftClick) << c.desktop << " / " << c.watcher;
    }
}

TEST(StatusItemChooser, AppIndicatorReleaseFromItsVersionElseFromTheShell) {
    struct Case {
        std::optional<int> metadata;
        const char* shell;
        std::optional<int> release;
    };
    // A given version is returned unchanged. Without one, only the shell's major number matters:
    // from 45 on the answer is a fixed 48, so "49" gives 48 too, and below 45 or without a leading
    // number there is no answer.
    const Case cases[] = {
        {46, "43.9", 46},             // Debian 12: the version is given
        {59, "48.7", 59},             // kept where given
        {44, "45.0", 44},             // even where the shell says otherwise
        {std::nullopt, "48.7", 48},   // Debian 13 drops it: an ES-module release
        {std::nullopt, "45.rc", 48},  // the first shell that loads only modules
        {std::nullopt, "49", 48},
        {std::nullopt, "44.2", std::nullopt},  // older shells run older releases too
        {std::nullopt, "43.9", std::nullopt},
        {std::nullopt, "", std::nullopt},  // the shell did not say
        {std::nullopt, "abc", std::nullopt},
        {std::nullopt, ".48", std::nullopt},
    };
    for (const auto& c : cases) {
        // The -1 appears only in the failure message, where it marks a row without a metadata
        // version.
        EXPECT_EQ(appIndicatorRelease(c.metadata, QString::fromLatin1(c.shell)), c.release)
            << c.shell << " / " << c.metadata.value_or(-1);
    }
    // The release found so stands for the wide image in GNOME Shell.
    EXPECT_TRUE(describeNotifierHost(QStringLiteral("GNOME"), QStringLiteral("gnome-shell"),
                                     appIndicatorRelease(std::nullopt, QStringLiteral("48.7")))
                    .wideImage);
}

}  // namespace
}  // namespace zorvik

namespace zorvik {
namespace {

TEST(X11TrayWatcher, TrayOfTheDisplaysScreen) {
    // The screen is the number after the dot that follows the display number, so "host:10.1" gives
    // 1 and not 10. The colons inside "[::1]" must not be mistaken for the one before the display.
    // A missing, non-numeric or negative screen falls back to 0.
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
