#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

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

// Another desktop's own way to put the title into its panel, as the offer asks for it. The
// offer tries GNOME's first, then each of these, and asks for the first that has a question.
class PanelWidgetOffer {
  public:
    virtual ~PanelWidgetOffer() = default;
    // Its key in the answers file.
    virtual const char* desktop() const = 0;
    struct Question {
        QString summary, body;
    };
    // What to ask given the remembered answer; nothing: not this desktop, or nothing to offer.
    virtual std::optional<Question> question(RememberedAnswers::Answer answer) = 0;
    // Puts the widget into the panel; what to tell the person then (empty: nothing to add).
    virtual QString accept() = 0;
    // Whether the last question() could not tell yet: this desktop's shell is still starting
    // (it does not answer, or cannot say what its panels hold), as at login.
    virtual bool notReadyYet() const { return false; }
};

// Asks once, a moment after start, through a desktop notification, whether the title should
// go into the top bar; «Включить» turns the extension on, «Не сейчас» (or dismissing the
// notification) is remembered and never asked again. A click on the notification itself (from
// the desktop's list of notifications, say) opens the settings, whose switch stays. A desktop
// still starting (its notification server not there yet, its panel not readable yet) is asked
// again a few seconds later, for about a minute.
class TopBarOffer final : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* desktop = "gnome";
    static constexpr int delayMs = 3000;
    static constexpr int retryMs = 3000;
    static constexpr int retries = 20;

    // `presenterConnected`: whether a widget of ours already shows the title.
    TopBarOffer(GnomeShellExtension& extension, RememberedAnswers& answers,
                DesktopNotification& notification, std::function<bool()> presenterConnected,
                std::function<void()> openSettings = {});
    // Offered too, after GNOME's; lives as long as the offer.
    void addDesktop(PanelWidgetOffer& other) { others_.push_back(&other); }
    void start();
    // The check that start() runs after its delay.
    void offerIfWanted();
    // Whether the check runs again by itself (the desktop was not ready for it).
    bool willAskAgain() const { return delay_.isActive(); }

  private:
    void answered(RememberedAnswers::Answer answer);
    void askAgainLater();

    GnomeShellExtension& extension_;
    RememberedAnswers& answers_;
    DesktopNotification& notification_;
    std::function<bool()> presenterConnected_;
    std::function<void()> openSettings_;
    QTimer delay_;
    bool asking_ = false;
    int retriesLeft_ = retries;
    std::vector<PanelWidgetOffer*> others_;
    // The desktop asked about, when not GNOME.
    PanelWidgetOffer* askedOther_ = nullptr;
};

}  // namespace zorvik
