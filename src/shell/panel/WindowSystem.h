#pragma once

#include <QString>
#include <QStringList>

#include "shell/panel/DisplayCheck.h"

namespace zorvik {

// The window-system plugins installed in Qt's plugin directories (`directories`: each holds a
// platforms/ folder).
PlatformPlugins platformPluginsIn(const QStringList& directories);
// Qt's own plugin directory and those of QT_PLUGIN_PATH.
QStringList pluginDirectories();

// How the running window system treats our top-level windows.
struct WindowSystem {
    // The native Wayland plugin: the compositor places every window; none places itself.
    bool wayland = false;
    // The X11 plugin inside a Wayland session (Xwayland): windows the compositor does not
    // manage keep the place they ask for; managed ones are placed for them.
    bool xwayland = false;

    // From a platform plugin's name and WAYLAND_DISPLAY.
    static WindowSystem of(const QString& platformName, const QString& waylandDisplay);
    // The running application's.
    static WindowSystem current();
};

}  // namespace zorvik
