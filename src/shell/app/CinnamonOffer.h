#pragma once

#include "shell/app/TopBarOffer.h"
#include "shell/desktop/CinnamonPanel.h"

namespace zorvik {

// Whether to offer the title in Cinnamon's panel: in a Cinnamon session whose Cinnamon runs,
// with our applet installed and not in a panel, the list of applets readable, and no answer
// given before.
bool cinnamonOffer(const CinnamonAppletStatus& status, RememberedAnswers::Answer answer);

// The offer for Cinnamon: «Включить» adds our applet to the panel beside the tray.
class CinnamonOffer final : public PanelWidgetOffer {
  public:
    explicit CinnamonOffer(CinnamonApplets& applets) : applets_(applets) {}
    const char* desktop() const override { return "cinnamon"; }
    std::optional<Question> question(RememberedAnswers::Answer answer) override;
    QString accept() override;

  private:
    CinnamonApplets& applets_;
};

}  // namespace zorvik
