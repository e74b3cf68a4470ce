#pragma once

#include <QDBusConnection>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "views/PanelPresence.h"

namespace zorvik {

// What the XFCE panel of this session knows of Zorvik's panel plugin.
struct XfcePanelStatus {
    bool panel = false;      // xfce4-panel answers on the session bus
    bool installed = false;  // the plugin's desktop file is in the panel's plugin folder
    bool inPanel = false;    // one of the panel's items is the plugin
};

// Zorvik's XFCE panel plugin as the panel and its settings (the xfconf channel xfce4-panel)
// see it. It is added with `xfce4-panel --add`; it is taken off by removing its items from
// the panels' item lists and their settings with `xfconf-query`, and then the running plugin
// takes itself out (`xfce4-panel --plugin-event=zorvik:remove`), or, when no plugin answers,
// the panel reloads its items (`xfce4-panel --restart`). Programs run as argument vectors,
// never a shell.
class XfcePanel final {
  public:
    static constexpr const char* pluginName = "zorvik";
    static constexpr const char* channel = "xfce4-panel";

    // Runs a program and gives its standard output, or nothing when it could not run or
    // failed; replaceable in tests.
    using Run =
        std::function<std::optional<QString>(const QString& program, const QStringList& arguments)>;
    // Whether the plugin's desktop file is installed; replaceable in tests.
    using Installed = std::function<bool()>;

    XfcePanel(QDBusConnection bus, Run run, Installed installed = pluginInstalled);
    explicit XfcePanel(QDBusConnection bus);

    XfcePanelStatus status();
    bool add();
    bool remove();

    static bool pluginInstalled();
    // The item numbers whose settings name the plugin, from `xfconf-query -l -v` of /plugins.
    static QList<int> pluginIds(const QString& listing);
    // The numbers of an array as `xfconf-query -p` prints it ("Value is an array with 2
    // items:", an empty line, a number a line); nothing for any other text.
    static std::optional<QList<int>> intArray(const QString& text);

  private:
    std::optional<QList<int>> ourIds();

    QDBusConnection bus_;
    Run run_;
    Installed installed_;
};

// The title in the XFCE panel, for the settings window's switch.
class XfcePanelPresence final : public PanelPresence {
  public:
    explicit XfcePanelPresence(XfcePanel& panel) : panel_(panel) {}
    bool available() override;
    bool isShown() override;
    Change setShown(bool shown) override;
    QString switchText() const override { return QStringLiteral("Показывать на панели"); }
    QString explanation() const override {
        return QStringLiteral(
            "Загрузка будет видна прямо на панели XFCE, в её шрифте и с цветами Zorvik.");
    }

  private:
    XfcePanel& panel_;
};

// Whether the session is XFCE's, from XDG_CURRENT_DESKTOP ("XFCE", or a list holding it).
bool isXfceSession(const QString& currentDesktop);

}  // namespace zorvik
