#include "shell/app/PanelOffer.h"

namespace zorvik {

PanelOffer::PanelOffer(const char* desktop, RememberedAnswers& answers,
                       DesktopNotification& notification, std::function<bool()> presenterConnected,
                       Ask ask, std::function<void()> enable, std::function<void()> openSettings)
    : desktop_(desktop),
      answers_(answers),
      notification_(notification),
      presenterConnected_(std::move(presenterConnected)),
      ask_(std::move(ask)),
      enable_(std::move(enable)),
      openSettings_(std::move(openSettings)) {
    delay_.setSingleShot(true);
    delay_.setInterval(delayMs);
    connect(&delay_, &QTimer::timeout, this, &PanelOffer::offerIfWanted);
    connect(&notification_, &DesktopNotification::actionInvoked, this, [this](const QString& key) {
        if (!asking_) return;
        if (key == QLatin1String("enable")) {
            answered(RememberedAnswers::Answer::accepted);
            if (enable_) enable_();
        } else if (key == QLatin1String("later")) {
            answered(RememberedAnswers::Answer::declined);
        } else if (key == QLatin1String("default")) {
            // Not an answer (nor is the close that follows): the settings hold the same choice.
            asking_ = false;
            if (openSettings_) openSettings_();
        }
    });
    connect(&notification_, &DesktopNotification::closed, this,
            [this](DesktopNotification::Closed reason) {
                if (asking_ && reason == DesktopNotification::Closed::dismissed)
                    answered(RememberedAnswers::Answer::declined);
                asking_ = false;
            });
}

void PanelOffer::start() {
    delay_.start();
}

void PanelOffer::offerIfWanted() {
    if (asking_ || (presenterConnected_ && presenterConnected_())) return;
    const auto question = ask_(answers_.answer(desktop_));
    if (!question) return;
    asking_ = true;
    notification_.show(
        question->summary, question->body,
        {QStringLiteral("default"), QStringLiteral("Настройки"), QStringLiteral("enable"),
         QStringLiteral("Включить"), QStringLiteral("later"), QStringLiteral("Не сейчас")});
}

void PanelOffer::answered(RememberedAnswers::Answer answer) {
    asking_ = false;
    answers_.remember(desktop_, answer);
}

}  // namespace zorvik
