#pragma once

#include <QSystemTrayIcon>

#include "shell/StatusItem.h"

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

  private:
    QSystemTrayIcon icon_;
    std::string plain_;
    LoadBars bars_{};
    bool shown_ = false;
};

}  // namespace zorvik
