#include "shell/app/XfcePanelOffer.h"

namespace zorvik {

bool xfcePanelOffered(const XfcePanelStatus& status, RememberedAnswers::Answer answer) {
    return status.panel && status.installed && !status.inPanel &&
           answer == RememberedAnswers::Answer::none;
}

XfcePanelOffer::XfcePanelOffer(XfcePanel& panel, RememberedAnswers& answers,
                               DesktopNotification& notification,
                               std::function<bool()> presenterConnected,
                               std::function<void()> openSettings)
    : panel_(panel),
      answers_(answers),
      notification_(notification),
      presenterConnected_(std::move(presenterConnected)),
      openSettings_(std::move(openSettings)) {
    delay_.setSingleShot(true);
    delay_.setInterval(delayMs);
    connect(&delay_, &QTimer::timeout, this, &XfcePanelOffer::offerIfWanted);
    connect(&notification_, &DesktopNotification::actionInvoked, this, [this](const QString& key) {
        if (!asking_) return;
        if (key == QLatin1String("enable")) {
            answered(RememberedAnswers::Answer::accepted);
            if (!panel_.add())
                notification_.show(QStringLiteral("Не удалось добавить Zorvik на панель XFCE."),
                                   QString());
        } else if (key == QLatin1String("later")) {
            answered(RememberedAnswers::Answer::declined);
        } else if (key == QLatin1String("default")) {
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

void XfcePanelOffer::start() {
    delay_.start();
}

void XfcePanelOffer::offerIfWanted() {
    if (asking_ || (presenterConnected_ && presenterConnected_())) return;
    if (!xfcePanelOffered(panel_.status(), answers_.answer(desktop))) return;
    asking_ = true;
    notification_.show(
        QStringLiteral("Показывать загрузку на панели?"),
        QStringLiteral("Zorvik покажет CPU, GPU, ОЗУ и SSD прямо на панели XFCE."),
        {QStringLiteral("default"), QStringLiteral("Настройки"), QStringLiteral("enable"),
         QStringLiteral("Включить"), QStringLiteral("later"), QStringLiteral("Не сейчас")});
}

void XfcePanelOffer::answered(RememberedAnswers::Answer answer) {
    asking_ = false;
    answers_.remember(desktop, answer);
}

}  // namespace zorvik
