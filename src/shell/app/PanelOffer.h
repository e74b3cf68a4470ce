#pragma once

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

#include "shell/desktop/DesktopNotification.h"
#include "shell/desktop/RememberedAnswers.h"

namespace zorvik {

// The offer of the title in a desktop's own panel, whichever desktop: asked once, a moment
// after start, through a desktop notification with «Включить» and «Не сейчас». «Включить» runs
// what the desktop does to show our widget; «Не сейчас» (or dismissing the notification) is
// remembered for the desktop and never asked again; a click on the notification itself (from
// the desktop's list of notifications, say) opens the settings, whose switch stays.
class PanelOffer final : public QObject {
    Q_OBJECT
  public:
    static constexpr int delayMs = 3000;

    struct Question {
        QString summary;
        QString body;
    };
    // What to ask given the remembered answer, or nothing when there is nothing to ask.
    using Ask = std::function<std::optional<Question>(RememberedAnswers::Answer)>;

    // `desktop`: the key of the answer; `presenterConnected`: whether a widget of ours already
    // shows the title; `enable`: what «Включить» does.
    PanelOffer(const char* desktop, RememberedAnswers& answers, DesktopNotification& notification,
               std::function<bool()> presenterConnected, Ask ask, std::function<void()> enable,
               std::function<void()> openSettings);
    void start();
    void offerIfWanted();

  private:
    void answered(RememberedAnswers::Answer answer);

    const char* desktop_;
    RememberedAnswers& answers_;
    DesktopNotification& notification_;
    std::function<bool()> presenterConnected_;
    Ask ask_;
    std::function<void()> enable_;
    std::function<void()> openSettings_;
    QTimer delay_;
    bool asking_ = false;
};

}  // namespace zorvik
