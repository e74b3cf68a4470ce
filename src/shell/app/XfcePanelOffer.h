#pragma once

#include <functional>
#include <memory>

#include "shell/app/PanelOffer.h"
#include "shell/desktop/DesktopNotification.h"
#include "shell/desktop/RememberedAnswers.h"
#include "shell/desktop/XfcePanel.h"

namespace zorvik {

// Whether to offer the title in the XFCE panel: the panel runs, our plugin is installed and
// not in the panel, and the person has not answered before.
bool xfcePanelOffered(const XfcePanelStatus& status, RememberedAnswers::Answer answer);

inline constexpr const char* xfceDesktop = "xfce";

// The offer of our plugin in the XFCE panel (its answer remembered as xfceDesktop's);
// «Включить» adds it.
std::unique_ptr<PanelOffer> xfcePanelOffer(XfcePanel& panel, RememberedAnswers& answers,
                                           DesktopNotification& notification,
                                           std::function<bool()> presenterConnected,
                                           std::function<void()> openSettings = {});

}  // namespace zorvik
