#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QString>
#include <functional>
#include <optional>

#include "views/PanelPresence.h"

namespace zorvik {

// What this session's Plasma holds of Zorvik's widget.
struct PlasmaWidgetStatus {
    bool session = false;    // XDG_CURRENT_DESKTOP names KDE
    bool plasma = false;     // plasmashell answers on the session bus
    bool installed = false;  // the widget's package for this Plasma is in a data directory
    bool readable = false;   // Plasma's script interface told how many of ours its panels hold
    bool inPanel = false;    // a panel holds ours
};

// Zorvik's Plasma widget and Plasma's panels, through plasmashell's script interface
// (org.kde.PlasmaShell.evaluateScript): Plasma adds or removes the widget at once. The scripts
// are fixed texts; the one value they carry, the widget's id, goes in as a quoted literal.
class PlasmaWidgets final {
  public:
    static constexpr const char* id = "example.zorvik.title";
    // Runs a script in plasmashell: what it printed, or nothing when it could not run.
    using Evaluate = std::function<std::optional<QString>(const QString& script)>;

    // `evaluate`: by default plasmashell's evaluateScript on `bus`.
    explicit PlasmaWidgets(QDBusConnection bus, Evaluate evaluate = {});

    // Whether this is a Plasma session (XDG_CURRENT_DESKTOP), asking nobody.
    static bool inSession();
    PlasmaWidgetStatus status();
    // Puts our widget into the panel that holds the system tray, beside it (else into the
    // first panel), or takes every widget of ours out of every panel; false when Plasma did
    // not do it.
    bool add();
    bool remove();

    // `text` as a JavaScript string literal: quotes, backslashes and every character outside
    // printable ASCII escaped, so that nothing in it can end the literal or the line.
    static QString scriptString(const QString& text);
    // The scripts, and what they print when they did their work.
    static QString countScript();
    static QString addScript();
    static QString removeScript();
    // Whether an installed widget's metadata (its metadata.json) is for the session's Plasma
    // (KDE_SESSION_VERSION): a widget for another Plasma would show an error box there.
    static bool forSession(const QByteArray& metadata, const QString& sessionVersion);
    // How many of ours the panels hold, from what countScript printed.
    static std::optional<int> parseCount(const QString& printed);

  private:
    std::optional<int> count();
    QDBusConnection bus_;
    Evaluate evaluate_;
};

// The title in Plasma's panel, for the settings window's switch.
class PlasmaPanel final : public PanelPresence {
  public:
    explicit PlasmaPanel(PlasmaWidgets& widgets) : widgets_(widgets) {}
    bool available() override;
    bool isShown() override;
    Change setShown(bool shown) override;
    QString switchText() const override;
    QString explanation() const override;

  private:
    PlasmaWidgets& widgets_;
};

}  // namespace zorvik
