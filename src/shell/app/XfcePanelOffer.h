#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "shell/desktop/DesktopNotification.h"
#include "shell/desktop/RememberedAnswers.h"
#include "shell/desktop/XfcePanel.h"

namespace zorvik {

// Whether to offer the title in the XFCE panel: the panel runs, our plugin is installed and
// not in the panel, and the person has not answered before.
bool xfcePanelOffered(const XfcePanelStatus& status, RememberedAnswers::Answer answer);

// Asks once, a moment after start, through a desktop notification, whether the title should
// go into the XFCE panel; «Включить» adds our plugin, «Не сейчас» (or dismissing the
// notification) is remembered and never asked again; a click on the notification itself opens
// the settings, whose switch stays.
class XfcePanelOffer final : public QObject {
    Q_OBJECT
  public:
    static constexpr const char* desktop = "xfce";
    static constexpr int delayMs = 3000;

    XfcePanelOffer(XfcePanel& panel, RememberedAnswers& answers, DesktopNotification& notification,
                   std::function<bool()> presenterConnected,
                   std::function<void()> openSettings = {});
    void start();
    void offerIfWanted();

  private:
    void answered(RememberedAnswers::Answer answer);

    XfcePanel& panel_;
    RememberedAnswers& answers_;
    DesktopNotification& notification_;
    std::function<bool()> presenterConnected_;
    std::function<void()> openSettings_;
    QTimer delay_;
    bool asking_ = false;
};

}  // namespace zorvik
