#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "shell/desktop/DesktopNotification.h"
#include "shell/desktop/GnomeShellExtension.h"
#include "shell/desktop/RememberedAnswers.h"

namespace zorvik {

// Whether to offer the title in GNOME Shell's top bar, and how it would come: at once (the
// shell knows our extension, which is off), or after the next login (installed since the
// shell started). Never when the extension is on (or waiting for the next login), missing,
// broken, or when the person answered before.
enum class TopBarOfferKind { none, now, atNextLogin };
TopBarOfferKind topBarOffer(const ShellExtensionStatus& status, RememberedAnswers::Answer answer);

// Asks once, a moment after start, through a desktop notification, whether the title should
// go into the top bar; «Включить» turns the extension on, «Не сейчас» (or dismissing the
// notification) is remembered and never asked again. A click on the notification itself (from
// the desktop's list of notifications, say) opens the settings, whose switch stays.
class TopBarOffer final : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* desktop = "gnome";
    static constexpr int delayMs = 3000;

    // `presenterConnected`: whether a widget of ours already shows the title.
    TopBarOffer(GnomeShellExtension& extension, RememberedAnswers& answers,
                DesktopNotification& notification, std::function<bool()> presenterConnected,
                std::function<void()> openSettings = {});
    void start();
    // The check that start() runs after its delay.
    void offerIfWanted();

  private:
    void answered(RememberedAnswers::Answer answer);

    GnomeShellExtension& extension_;
    RememberedAnswers& answers_;
    DesktopNotification& notification_;
    std::function<bool()> presenterConnected_;
    std::function<void()> openSettings_;
    QTimer delay_;
    bool asking_ = false;
};

}  // namespace zorvik
