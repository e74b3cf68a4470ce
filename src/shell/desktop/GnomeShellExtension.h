#pragma once

#include <QDBusConnection>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "views/PanelPresence.h"

namespace zorvik {

// What the GNOME Shell of this session knows of Zorvik's extension.
struct ShellExtensionStatus {
    bool shell = false;  // a GNOME Shell answers on the session bus
    bool userExtensionsEnabled = true;
    // The shell read its extension folders when it started: an extension installed since is
    // unknown to it until the next login.
    bool known = false;
    int state = 0;           // the shell's state of it, when known (1: on, 8: turning on)
    bool installed = false;  // its files are in one of the data directories
    bool listed = false;     // in enabled-extensions, not in disabled-extensions (when not known)

    // On now, or after the next login.
    bool shown() const { return known ? (state == 1 || state == 8) : listed; }
};

// Zorvik's GNOME Shell extension as the shell's org.gnome.Shell.Extensions interface and the
// org.gnome.shell settings see it. An extension the shell knows is turned on and off there;
// one installed during the session is put into enabled-extensions (and taken out of
// disabled-extensions), or the reverse, with `gsettings`, and shows after the next login.
// Every call waits a short moment at most: the shell answers at once, or is taken as absent.
class GnomeShellExtension final {
  public:
    static constexpr const char* uuid = "zorvik@example.zorvik";

    // Runs a program (an argument vector, no shell) and gives its standard output, or nothing
    // when it could not run or failed; replaceable in tests.
    using Run =
        std::function<std::optional<QString>(const QString& program, const QStringList& arguments)>;

    explicit GnomeShellExtension(QDBusConnection bus, Run run = runProgram);

    ShellExtensionStatus status();

    enum class Result { enabled, afterNextLogin, userExtensionsOff, notInstalled, failed };
    Result enable();
    bool disable();

    static std::optional<QString> runProgram(const QString& program, const QStringList& arguments);

    // A list of strings as `gsettings get` prints it ("['a', 'b']", "@as []"); nothing for any
    // other text, or for an item that is not a plain extension id.
    static std::optional<QStringList> parseStringList(const QString& text);
    // The list as `gsettings set` takes it.
    static QString stringListText(const QStringList& items);

  private:
    std::optional<QStringList> readList(const char* key);
    bool writeList(const char* key, const QStringList& items);
    // Puts the extension into the enabled list and out of the disabled one, or the reverse.
    bool list(bool enabled);

    QDBusConnection bus_;
    Run run_;
};

// The title in GNOME Shell's top bar, for the settings window's switch.
class GnomeTopBar final : public PanelPresence {
  public:
    explicit GnomeTopBar(GnomeShellExtension& extension) : extension_(extension) {}
    bool available() override;
    bool isShown() override;
    Change setShown(bool shown) override;

    // What a person is told after `result` of turning it on (empty: nothing to add).
    static QString resultMessage(GnomeShellExtension::Result result);

  private:
    GnomeShellExtension& extension_;
};

}  // namespace zorvik
