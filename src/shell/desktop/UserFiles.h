#pragma once

#include <sys/types.h>
#include <filesystem>
#include <string>

namespace zorvik::UserFiles {

// The files Zorvik keeps for the user: where they go and how they are written.

// The home directory: $HOME, or the password database's when HOME is unset; only an absolute
// path to an existing directory counts, else there is none (empty).
std::string homeDirectory();

// An XDG base directory: the variable `variable` when it holds an absolute path, else
// `fallback` under the home directory (".config", ".local/state"); empty when there is no home,
// so nothing is ever written relative to the working directory or creates a home.
std::filesystem::path baseDirectory(const char* variable, const char* fallback);

// Writes `text` to `path` whole or not at all: a temporary file in the same directory (made,
// with its parents, when missing) with `mode`, synced, then renamed over `path`. A symlink at
// `path` is replaced, never followed. Throws std::system_error when the system refuses.
void writeAtomically(const std::filesystem::path& path, const std::string& text, mode_t mode);

}  // namespace zorvik::UserFiles
