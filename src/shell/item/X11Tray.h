#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <cstdint>
#include <optional>

namespace zorvik {

// Follows the XEmbed system tray of the default X11 screen: the owner of the selection
// `_NET_SYSTEM_TRAY_S<screen>`, read once and then kept by events on the application's own
// X11 connection (the tray's announcement on the root window when it starts, the owner's
// window going away when it quits). Off X11 there is never a tray.
class X11TrayWatcher final : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
  public:
    explicit X11TrayWatcher(QObject* parent = nullptr);
    ~X11TrayWatcher() override;

    bool trayPresent() const { return owner_ != 0; }

    // The screen number of an X11 display name (":0" → 0, "host:1.2" → 2).
    static int screenOfDisplay(const QString& display);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

  signals:
    // A tray started or quit.
    void trayChanged();

  private:
    void readOwner();

    void* connection_ = nullptr;  // xcb_connection_t, owned by Qt
    std::uint32_t selection_ = 0;
    std::uint32_t manager_ = 0;
    std::uint32_t owner_ = 0;
};

// The geometry of the top-level window at a screen point on X11 (the panel that holds a status
// item, when the point is on one); nothing off X11 or over the bare root window.
std::optional<QRect> x11TopLevelAt(QPoint point);

}  // namespace zorvik
