// The zorvik executable: one status item for the desktop session, for the whole run.
#include <QApplication>
#include <QDBusConnection>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/linux/LinuxHost.h"
#include "shell/AppDelegate.h"
#include "shell/AppIcon.h"
#include "shell/QtRunLoop.h"
#include "shell/SingleInstance.h"
#include "shell/StatusItemChooser.h"

namespace {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

int main(int argc, char** argv) {
    const std::string wayland = environment("WAYLAND_DISPLAY");
    const std::string x11 = environment("DISPLAY");
    // Tested before QApplication is constructed, because Qt aborts the process when no platform
    // plugin can start. A set QT_QPA_PLATFORM passes, so an offscreen run needs no display.
    if (wayland.empty() && x11.empty() && environment("QT_QPA_PLATFORM").empty()) {
        std::fputs(
            "Zorvik: нет графического сеанса (DISPLAY и WAYLAND_DISPLAY не заданы) — "
            "запустите Zorvik в сеансе рабочего стола.\n",
            stderr);
        return 2;
    }

    // The second argument is the Wayland display when that is set, else the X one; with both set
    // the X display plays no part.
    zorvik::SingleInstance instance({}, !wayland.empty() ? wayland : x11);
    if (!instance.acquired()) {
        std::fputs("Zorvik уже запущен в этом сеансе.\n", stderr);
        return 0;
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvik"));
    QApplication::setDesktopFileName(QStringLiteral("zorvik"));
    // A status item is no window, so without this, closing the panel could end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(zorvik::appIcon());

    zorvik::QtRunLoop runLoop;
    zorvik::platform::LinuxHost host;
    zorvik::AppDelegate delegate(host, runLoop);

    bool launched = false;
    // The callback may run more than once: the first item launches the delegate, a later one only
    // replaces the item. It captures locals by reference, and they outlive the chooser because
    // they are declared before it.
    zorvik::StatusItemChooser chooser(
        QDBusConnection::sessionBus(), [&](std::unique_ptr<zorvik::StatusItem> item) {
            if (!launched) {
                launched = true;
                delegate.applicationDidFinishLaunching(std::move(item));
            } else {
                delegate.setStatusItem(std::move(item));
            }
        });
    chooser.start();
    return QApplication::exec();
}
