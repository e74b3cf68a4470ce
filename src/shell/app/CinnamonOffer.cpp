#include "shell/app/CinnamonOffer.h"

namespace zorvik {

bool cinnamonOffer(const CinnamonAppletStatus& status, RememberedAnswers::Answer answer) {
    return status.session && status.cinnamon && status.installed && status.readable &&
           !status.inPanel && answer == RememberedAnswers::Answer::none;
}

std::optional<PanelWidgetOffer::Question> CinnamonOffer::question(
    RememberedAnswers::Answer answer) {
    if (!cinnamonOffer(applets_.status(), answer)) return std::nullopt;
    return Question{QStringLiteral("Показывать загрузку на панели?"),
                    QStringLiteral("Zorvik покажет CPU, GPU, ОЗУ и SSD прямо на панели Cinnamon.")};
}

QString CinnamonOffer::accept() {
    return applets_.add() ? QString()
                          : QStringLiteral("Не удалось добавить Zorvik на панель Cinnamon.");
}

}  // namespace zorvik
