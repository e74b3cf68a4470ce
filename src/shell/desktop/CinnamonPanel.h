#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <optional>

#include "shell/desktop/GnomeShellExtension.h"
#include "views/PanelPresence.h"

namespace zorvik {

// What this session's Cinnamon holds of Zorvik's applet.
struct CinnamonAppletStatus {
    bool session = false;    // XDG_CURRENT_DESKTOP names X-Cinnamon
    bool cinnamon = false;   // Cinnamon answers on the session bus
    bool installed = false;  // the applet's files are in one of the data directories
    bool readable = false;   // org.cinnamon enabled-applets read as a list of entries
    bool inPanel = false;    // an entry of enabled-applets is ours
};

// Zorvik's Cinnamon applet and the panels' list of applets, org.cinnamon enabled-applets
// ("panel1:right:0:uuid:id" each), read and written with `gsettings` (argument vectors).
// Cinnamon follows the list at once: an entry added loads the applet, one taken out removes it.
class CinnamonApplets final {
  public:
    static constexpr const char* uuid = "zorvik@example.zorvik";
    using Run = GnomeShellExtension::Run;

    explicit CinnamonApplets(QDBusConnection bus, Run run = GnomeShellExtension::runProgram);

    // Whether this is a Cinnamon session (XDG_CURRENT_DESKTOP), asking nobody.
    static bool inSession();
    CinnamonAppletStatus status();
    // Puts our entry into the list beside the tray, or takes every entry of ours out; false
    // when the list could not be read or written.
    bool add();
    bool remove();

    // A list of strings as `gsettings get` prints it ("['a', 'b']", "@as []", either quote,
    // backslash escapes); nothing for any other text.
    static std::optional<QStringList> parseEntries(const QString& text);
    // The list as `gsettings set` takes it.
    static QString entriesText(const QStringList& entries);
    static bool holdsApplet(const QStringList& entries);
    // The list with our entry added with instance `id`, in the panel and place of the tray
    // (Cinnamon's systray, else its status applet, else the first panel's right end);
    // unchanged when it holds ours already.
    static QStringList withApplet(QStringList entries, int id);
    static QStringList withoutApplet(QStringList entries);
    // The instance id for a new entry: Cinnamon's next-applet-id (`next`, when read), past
    // every id in use.
    static int newInstanceId(const QStringList& entries, std::optional<int> next);

  private:
    std::optional<QStringList> readEntries();
    bool writeEntries(const QStringList& entries);

    QDBusConnection bus_;
    Run run_;
};

// The title in Cinnamon's panel, for the settings window's switch.
class CinnamonPanel final : public PanelPresence {
  public:
    explicit CinnamonPanel(CinnamonApplets& applets) : applets_(applets) {}
    bool available() override;
    bool isShown() override;
    Change setShown(bool shown) override;
    QString switchText() const override;
    QString explanation() const override;

  private:
    CinnamonApplets& applets_;
};

}  // namespace zorvik
