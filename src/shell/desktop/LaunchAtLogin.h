#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "views/LoginItem.h"

namespace zorvik::LaunchAtLogin {

// Launch at login as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/zorvik.desktop
// (XDG_CONFIG_HOME unset, empty or relative: ~/.config, only for a home that is an
// absolute path to an existing directory; the home is HOME, or the password database's
// when HOME is unset).

// Which entry this Zorvik writes: "zorvik.desktop" without arguments unless told otherwise. A
// Zorvik that shows another machine has an entry of its own that starts it with its arguments.
void useEntry(std::string fileName, std::vector<std::string> arguments);

// The entry's path; empty when there is no place for it (HOME relative or missing).
std::filesystem::path entryPath();

// The folder the entry goes in, as the user knows it: the home directory written "~"
// (for example "~/.config/autostart"); "~/.config/autostart" when there is no home.
std::string shownDirectory();

// `path` with a leading `home` directory written "~"; other paths unchanged.
std::string withTilde(const std::string& path, const std::string& home);

// True exactly when our entry is a regular file (not a symlink) whose desktop entry runs
// zorvik (an Exec program named so, or the running executable, which wrote the entry) and
// turns itself neither off the freedesktop way (Hidden=true) nor the GNOME way
// (X-GNOME-Autostart-enabled=false).
bool isEnabled();

// The program an Exec value runs: its first argument, unquoted and unescaped; empty when
// the value is malformed.
std::string execProgram(const std::string& value);

// Writes the entry (temporary file in the same directory, then rename) or removes it.
// Removing an absent entry succeeds. Throws std::system_error when the system refuses or
// there is no place for the entry.
void set(bool enabled);

// The entry's text for `executable` with `arguments`.
std::string entryText(const std::string& executable,
                      const std::vector<std::string>& arguments = {});

// `argument` as one argument of a desktop entry's Exec line: quoted, with the quote, the
// backquote, the dollar sign and the backslash escaped, so no path can change what runs.
std::string execArgument(const std::string& argument);

}  // namespace zorvik::LaunchAtLogin

namespace zorvik {

// The settings view's launch at login: the XDG autostart entry above.
class AutostartLoginItem final : public LoginItem {
  public:
    bool isEnabled() override;
    bool setEnabled(bool enabled) override;
    std::string folder() override;
};

}  // namespace zorvik
