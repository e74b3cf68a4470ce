#pragma once

#include <filesystem>
#include <string>

namespace zorvik::LaunchAtLogin {

// Launch at login as an XDG autostart entry: $XDG_CONFIG_HOME/autostart/zorvik.desktop
// (XDG_CONFIG_HOME unset, empty or relative: ~/.config).

std::filesystem::path entryPath();

// The folder the entry goes in, as the user knows it: the home directory written "~"
// (for example "~/.config/autostart").
std::string shownDirectory();

// `path` with a leading `home` directory written "~"; other paths unchanged.
std::string withTilde(const std::string& path, const std::string& home);

// True exactly when our entry exists and does not say Hidden=true.
bool isEnabled();

// Writes the entry (temporary file in the same directory, then rename) or removes it.
// Removing an absent entry succeeds. Throws std::system_error when the system refuses.
void set(bool enabled);

// The entry's text for `executable`.
std::string entryText(const std::string& executable);

// `argument` as one argument of a desktop entry's Exec line: quoted, with the quote, the
// backquote, the dollar sign and the backslash escaped, so no path can change what runs.
std::string execArgument(const std::string& argument);

}  // namespace zorvik::LaunchAtLogin
