/*
 * Finds which Qt window-system plugins are on disk and which window system the application runs
 * on. The directories from pluginDirectories can go to platformPluginsIn, whose result is what
 * choosePlatform takes, and that needs no application object. WindowSystem::current reads Qt's
 * platform name, so it tells something only once the QGuiApplication exists.
 */
#include "shell/panel/WindowSystem.h"

#include <QDir>
#include <QGuiApplication>
#include <QLibraryInfo>

namespace zorvik {

PlatformPlugins platformPluginsIn(const QStringList& directories) {
    PlatformPlugins plugins;
    for (const QString& directory : directories) {
        const QDir platforms(QDir(directory).filePath(QStringLiteral("platforms")));
        plugins.x11 = plugins.x11 || platforms.exists(QStringLiteral("libqxcb.so"));
        plugins.wayland = plugins.wayland ||
                          platforms.exists(QStringLiteral("libqwayland-generic.so")) ||
                          platforms.exists(QStringLiteral("libqwayland-egl.so"));
    }
    return plugins;
}

QStringList pluginDirectories() {
    QStringList directories =
        qEnvironmentVariable("QT_PLUGIN_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    directories.append(QLibraryInfo::path(QLibraryInfo::PluginsPath));
    return directories;
}

WindowSystem WindowSystem::of(const QString& platformName, const QString& waylandDisplay) {
    WindowSystem system;
    system.wayland = platformName.startsWith(QLatin1String("wayland"));
    // Qt on xcb while WAYLAND_DISPLAY is set is taken as Xwayland; `wayland` stays false then.
    system.xwayland = platformName == QLatin1String("xcb") && !waylandDisplay.isEmpty();
    return system;
}

WindowSystem WindowSystem::current() {
    return of(QGuiApplication::platformName(), qEnvironmentVariable("WAYLAND_DISPLAY"));
}

}  // namespace zorvik
