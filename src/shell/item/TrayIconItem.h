#pragma once

#include <QSystemTrayIcon>

#include "shell/item/StatusItem.h"

namespace zorvik {

// The status item as an XEmbed tray icon, for X11 panels without a StatusNotifier host.
// Trays draw icons square, so it shows the four-bar load icon; the tooltip carries the
// plain title text.
class TrayIconItem final : public StatusItem {
    Q_OBJECT
  public:
    TrayIconItem();
    ~TrayIconItem() override;
    Kind kind() const override { return Kind::trayIcon; }
    void setTitle(const StatusTitle& title) override;
    void setPanelOpen(bool open) override;
    QRect knownGeometry() const override { return icon_.geometry(); }
    bool iconShown() const { return icon_.isVisible(); }
    QString toolTip() const { return icon_.toolTip(); }

    // Qt picks the kind of every tray icon of the process once, when the first one is made:
    // a StatusNotifierItem if a StatusNotifier host is registered at that moment, else an
    // XEmbed icon. Called while no host is registered, this makes the pick now: every later
    // tray icon is one an XEmbed tray draws.
    static void pickQtTrayKindNow();

  signals:
    // Once shown, the icon has no window for an XEmbed tray to draw (Qt made it a
    // StatusNotifierItem, or no tray took it); it is hidden again.
    void undrawable();

  private:
    QSystemTrayIcon icon_;
    std::string plain_;
    bool panelOpen_ = false;
    LoadBars bars_{};
    bool shown_ = false;
};

}  // namespace zorvik
