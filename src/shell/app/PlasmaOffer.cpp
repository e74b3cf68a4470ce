#include "shell/app/PlasmaOffer.h"

namespace zorvik {

bool plasmaOffer(const PlasmaWidgetStatus& status, RememberedAnswers::Answer answer) {
    return status.session && status.plasma && status.installed && status.readable &&
           !status.inPanel && answer == RememberedAnswers::Answer::none;
}

bool plasmaStarting(const PlasmaWidgetStatus& status) {
    return status.session && status.installed && (!status.plasma || !status.readable);
}

std::optional<PanelWidgetOffer::Question> PlasmaOffer::question(RememberedAnswers::Answer answer) {
    starting_ = false;
    // Plasma is asked only when nothing else rules the offer out.
    if (answer != RememberedAnswers::Answer::none) return std::nullopt;
    const PlasmaWidgetStatus status = widgets_.status();
    starting_ = plasmaStarting(status);
    if (!plasmaOffer(status, answer)) return std::nullopt;
    return Question{QStringLiteral("Показывать загрузку на панели?"),
                    QStringLiteral("Zorvik покажет CPU, GPU, ОЗУ и SSD прямо на панели Plasma.")};
}

QString PlasmaOffer::accept() {
    return widgets_.add() ? QString()
                          : QStringLiteral("Не удалось добавить Zorvik на панель Plasma.");
}

}  // namespace zorvik
