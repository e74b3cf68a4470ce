/*
 * Supplies the XFCE question when the panel's status and the remembered answer allow it, and adds
 * the plugin on acceptance.
 */
#include "shell/app/XfcePanelOffer.h"

namespace zorvik {

bool xfcePanelOffered(const XfcePanelStatus& status, RememberedAnswers::Answer answer) {
    return status.panel && status.installed && !status.inPanel &&
           answer == RememberedAnswers::Answer::none;
}

std::optional<PanelWidgetOffer::Question> XfcePanelOffer::question(
    RememberedAnswers::Answer answer) {
    if (!xfcePanelOffered(panel_.status(), answer)) return std::nullopt;
    return Question{QStringLiteral("Показывать загрузку на панели?"),
                    QStringLiteral("Zorvik покажет CPU, GPU, ОЗУ и SSD прямо на панели XFCE.")};
}

QString XfcePanelOffer::accept() {
    // TopBarOffer shows no further notification for an empty text, so only a failed add is
    // reported.
    return panel_.add() ? QString() : QStringLiteral("Не удалось добавить Zorvik на панель XFCE.");
}

}  // namespace zorvik
