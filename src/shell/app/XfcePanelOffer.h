#pragma once

#include "shell/app/TopBarOffer.h"
#include "shell/desktop/XfcePanel.h"

namespace zorvik {

// Whether to offer the title in the XFCE panel: the panel runs, our plugin is installed and
// not in the panel, and the person has not answered before.
bool xfcePanelOffered(const XfcePanelStatus& status, RememberedAnswers::Answer answer);

// The offer for XFCE: «Включить» adds our plugin to the panel.
class XfcePanelOffer final : public PanelWidgetOffer {
  public:
    explicit XfcePanelOffer(XfcePanel& panel) : panel_(panel) {}
    const char* desktop() const override { return "xfce"; }
    std::optional<Question> question(RememberedAnswers::Answer answer) override;
    QString accept() override;

  private:
    XfcePanel& panel_;
};

}  // namespace zorvik
