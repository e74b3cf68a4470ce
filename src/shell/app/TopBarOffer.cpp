#include "shell/app/TopBarOffer.h"

namespace zorvik {

TopBarOfferKind topBarOffer(const ShellExtensionStatus& status, RememberedAnswers::Answer answer) {
    if (!status.shell || !status.installed || answer != RememberedAnswers::Answer::none)
        return TopBarOfferKind::none;
    if (status.shown()) return TopBarOfferKind::none;
    if (!status.known) return TopBarOfferKind::atNextLogin;
    // An extension the shell found broken (3) or too old (4) cannot be turned on.
    if (status.state == 3 || status.state == 4) return TopBarOfferKind::none;
    return TopBarOfferKind::now;
}

TopBarOffer::TopBarOffer(GnomeShellExtension& extension, RememberedAnswers& answers,
                         DesktopNotification& notification,
                         std::function<bool()> presenterConnected,
                         std::function<void()> openSettings)
    : offer_(
          desktop, answers, notification, std::move(presenterConnected),
          [&extension](RememberedAnswers::Answer answer) -> std::optional<PanelOffer::Question> {
              const auto kind = topBarOffer(extension.status(), answer);
              if (kind == TopBarOfferKind::none) return std::nullopt;
              QString body = QStringLiteral(
                  "Zorvik покажет CPU, GPU, ОЗУ и SSD прямо в верхней панели GNOME.");
              if (kind == TopBarOfferKind::atNextLogin)
                  body +=
                      QStringLiteral(" Загрузка появится там после следующего входа в систему.");
              return PanelOffer::Question{QStringLiteral("Показывать загрузку в верхней панели?"),
                                          body};
          },
          [&extension, &notification] {
              const QString message = GnomeTopBar::resultMessage(extension.enable());
              if (!message.isEmpty()) notification.show(message, QString());
          },
          std::move(openSettings)) {}

}  // namespace zorvik
