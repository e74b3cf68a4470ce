#pragma once

#include "shell/app/TopBarOffer.h"
#include "shell/desktop/PlasmaPanel.h"

namespace zorvik {

// Whether to offer the title in Plasma's panel: in a Plasma session whose plasmashell runs,
// with our widget installed and in no panel (Plasma told so), and no answer given before.
bool plasmaOffer(const PlasmaWidgetStatus& status, RememberedAnswers::Answer answer);
// Whether a Plasma session with our widget installed has a shell still starting: not on the
// bus yet, or not yet telling what its panels hold.
bool plasmaStarting(const PlasmaWidgetStatus& status);

// The offer for Plasma: «Включить» adds our widget to the panel beside the tray.
class PlasmaOffer final : public PanelWidgetOffer {
  public:
    explicit PlasmaOffer(PlasmaWidgets& widgets) : widgets_(widgets) {}
    const char* desktop() const override { return "plasma"; }
    std::optional<Question> question(RememberedAnswers::Answer answer) override;
    QString accept() override;
    bool notReadyYet() const override { return starting_; }

  private:
    PlasmaWidgets& widgets_;
    bool starting_ = false;
};

}  // namespace zorvik
