#pragma once

#include <QObject>
#include <functional>

#include "shell/app/PanelOffer.h"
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
// go into the top bar (PanelOffer); «Включить» turns the extension on.
class TopBarOffer final : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* desktop = "gnome";
    static constexpr int delayMs = PanelOffer::delayMs;

    // `presenterConnected`: whether a widget of ours already shows the title.
    TopBarOffer(GnomeShellExtension& extension, RememberedAnswers& answers,
                DesktopNotification& notification, std::function<bool()> presenterConnected,
                std::function<void()> openSettings = {});
    void start() { offer_.start(); }
    // The check that start() runs after its delay.
    void offerIfWanted() { offer_.offerIfWanted(); }

  private:
    PanelOffer offer_;
};

}  // namespace zorvik
