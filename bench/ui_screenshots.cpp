// Not a benchmark: a small program that draws Zorvik's windows offscreen and saves them as
// PNG files, for the README and for looking at the views without a desktop.
//
//   ui_screenshots OUTDIR          the title on dark and light panels, the title strip,
//                                  settings, about and the open panel
//   ui_screenshots OUTDIR panel    only the open panel (light, with a toast, dark, and both
//                                  in high contrast)
//
// The panel is shown with a real store on this machine's host, after a few seconds of
// ticks and process scans.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/linux/LinuxHost.h"
#include "shell/desktop/LaunchAtLogin.h"
#include "shell/desktop/QtRunLoop.h"
#include "shell/item/AppIcon.h"
#include "shell/item/TitleRenderer.h"
#include "shell/item/TitleStripItem.h"
#include "shell/panel/Popover.h"
#include "store/MonitorStore.h"
#include "views/AboutView.h"
#include "views/PanelView.h"
#include "views/SettingsView.h"
#include "views/Toolkit.h"

namespace {

using namespace zorvik;

bool save(const QImage& image, const QDir& dir, const char* name) {
    const QString path = dir.filePath(QString::fromLatin1(name));
    const bool ok = image.save(path, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", path.toUtf8().constData());
    return ok;
}

// A strip of panel with the title on it, at twice the size so it reads in a README.
QImage titleOnPanel(const StatusTitle& title, bool dark) {
    const double scale = 2.0, height = 28, padding = 14;
    const QSizeF size = titleSize(title.runs);
    QImage image(static_cast<int>((size.width() + 2 * padding) * scale),
                 static_cast<int>(height * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(dark ? QColor(0x24, 0x24, 0x28) : QColor(0xf2, 0xf2, 0xf4));
    QPainter painter(&image);
    paintTitle(painter, QRectF(padding, 0, size.width(), height), title.runs,
               dark ? TitlePalette::forDarkBackground() : TitlePalette::forLightBackground());
    return image;
}

QImage grabWindow(QWidget& widget) {
    widget.show();
    QApplication::processEvents();
    return widget.grab().toImage();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTDIR [panel]\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    QApplication::setWindowIcon(appIcon());
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.exists() && !QDir().mkpath(dir.path())) return 1;
    const bool panelOnly = argc > 2 && QString::fromLatin1(argv[2]) == QLatin1String("panel");
    bool ok = true;

    if (!panelOnly) {
        const StatusTitle title = makeStatusTitle(23.4, std::nullopt, 78.2, 91.0);
        ok &= save(titleOnPanel(title, true), dir, "title-dark.png");
        ok &= save(titleOnPanel(title, false), dir, "title-light.png");
        ok &= save(titleOnPanel(makeStatusTitle(7, 12, 41, 63), true), dir, "title-calm.png");

        TitleStripWindow strip;
        strip.setTitle(title);
        ok &= save(grabWindow(strip), dir, "title-strip.png");

        AutostartLoginItem loginItem;
        SettingsView settings(loginItem, {}, {});
        settings.adjustSize();
        ok &= save(grabWindow(settings), dir, "settings.png");
        AboutView about({}, {});
        about.adjustSize();
        ok &= save(grabWindow(about), dir, "about.png");
        ok &= save(renderAppIcon(256), dir, "icon.png");
    }

    QtRunLoop runLoop;
    platform::LinuxHost host;
    auto store = MonitorStore::create(host, runLoop);
    Popover popover;
    popover.setContent(new PanelView(store, PanelActions{[] {}, [] {}, [] {}}));
    popover.onWillShow = [&] { store->panelWillOpen(); };
    store->start();
    popover.showAttached(QRect(680, 4, 40, 22));
    QTimer::singleShot(4500, &app, [&] {
        ok &= save(popover.grab().toImage(), dir, "panel.png");
        // The same panel with a status message, once the toast has slid in (0.15 s).
        store->showMessage("«ps» завершён", false);
        QTimer::singleShot(600, &app, [&] {
            ok &= save(popover.grab().toImage(), dir, "panel-toast.png");
            // The dark look, then both looks in high contrast (the toast still shown).
            tk::applyLook(tk::Look::dark);
            QTimer::singleShot(300, &app, [&] {
                ok &= save(popover.grab().toImage(), dir, "panel-dark.png");
                tk::applyContrast(tk::Contrast::high);
                QTimer::singleShot(300, &app, [&] {
                    ok &= save(popover.grab().toImage(), dir, "panel-high-contrast-dark.png");
                    tk::applyLook(tk::Look::light);
                    QTimer::singleShot(300, &app, [&] {
                        ok &= save(popover.grab().toImage(), dir, "panel-high-contrast.png");
                        app.quit();
                    });
                });
            });
        });
    });
    QApplication::exec();
    // A process scan may still be running with the host: end without unwinding the store.
    std::fflush(nullptr);
    std::_Exit(ok ? 0 : 1);
}
