#include "shell/app/XfcePanelOffer.h"

namespace zorvik {

bool xfcePanelOffered(const XfcePanelStatus& status, RememberedAnswers::Answer answer) {
    return status.panel && status.installed && !status.inPanel &&
           answer == RememberedAnswers::Answer::none;
}

std::unique_ptr<PanelOffer> xfcePanelOffer(XfcePanel& panel, RememberedAnswers& answers,
                                           DesktopNotification& notification,
                                           std::function<bool()> presenterConnected,
                                           std::function<void()> openSettings) {
    return std::make_unique<PanelOffer>(
        xfceDesktop, answers, notification, std::move(presenterConnected),
        [&panel](RememberedAnswers::Answer answer) -> std::optional<PanelOffer::Question> {
            if (!xfcePanelOffered(panel.status(), answer)) return std::nullopt;
            return PanelOffer::Question{
                QStringLiteral("Показывать загрузку на панели?"),
                QStringLiteral("Zorvik покажет CPU, GPU, ОЗУ и SSD прямо на панели XFCE.")};
        },
        [&panel, &notification] {
            if (!panel.add())
                notification.show(QStringLiteral("Не удалось добавить Zorvik на панель XFCE."),
                                  QString());
        },
        std::move(openSettings));
}

}  // namespace zorvik
