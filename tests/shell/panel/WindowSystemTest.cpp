/*
 * Checks how the window system is told from Qt's platform name and the Wayland display, and how
 * platform plugins are found by file name under a "platforms" subdirectory. Both functions take
 * their inputs as arguments, so the tests use literal strings and temporary directories.
 */
#include "shell/panel/WindowSystem.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zorvik {
namespace {

TEST(WindowSystem, TellsWaylandFromXwaylandFromX11) {
    struct Case {
        const char* platform;
        const char* waylandDisplay;
        bool wayland, xwayland;
    };
    // A Wayland display alone decides nothing: it turns "xcb" into Xwayland, but leaves
    // "offscreen" neither.
    const Case cases[] = {
        {"wayland", "wayland-0", true, false},    {"wayland-egl", "wayland-0", true, false},
        {"xcb", "wayland-0", false, true},        {"xcb", "", false, false},
        {"offscreen", "wayland-0", false, false},
    };
    for (const auto& c : cases) {
        const auto system = WindowSystem::of(QString::fromLatin1(c.platform),
                                             QString::fromLatin1(c.waylandDisplay));
        EXPECT_EQ(system.wayland, c.wayland) << c.platform << " " << c.waylandDisplay;
        EXPECT_EQ(system.xwayland, c.xwayland) << c.platform << " " << c.waylandDisplay;
    }
}

TEST(WindowSystem, FindsThePlatformPluginsInAnyDirectory) {
    QTemporaryDir first, second;
    ASSERT_TRUE(first.isValid() && second.isValid());
    const auto touch = [](const QTemporaryDir& root, const char* name) {
        QDir(root.path()).mkpath(QStringLiteral("platforms"));
        QFile file(QDir(root.path()).filePath(QStringLiteral("platforms/") + name));
        // ASSERT_TRUE returns from this lambda alone, so the test itself would go on to its later
        // checks.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    };
    // Neither directory has a "platforms" subdirectory yet, and that has to count as no plugins.
    EXPECT_FALSE(platformPluginsIn({first.path(), second.path()}).x11);
    touch(first, "libqxcb.so");
    touch(second, "libqwayland-egl.so");
    // What is found adds up over the directories, one plugin in each here.
    const auto both = platformPluginsIn({first.path(), second.path()});
    EXPECT_TRUE(both.x11);
    EXPECT_TRUE(both.wayland);
    const auto onlyFirst = platformPluginsIn({first.path()});
    EXPECT_TRUE(onlyFirst.x11);
    EXPECT_FALSE(onlyFirst.wayland);
}

}  // namespace
}  // namespace zorvik
