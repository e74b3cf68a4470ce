#pragma once

#include <string>
#include <vector>

#include "format/TitleText.h"

namespace zorvik {

// What the command line asks for. Without options Zorvik runs as the desktop's status item;
// `--title [--follow] [--format plain|pango|json]` prints the current title for panels and
// bars that show a command's output, once or on every change.
struct CommandLine {
    enum class Mode { run, title, help, version, invalid };
    Mode mode = Mode::run;
    bool follow = false;
    TitleFormat format = TitleFormat::plain;
    std::string error;  // for Mode::invalid: the message for the user
};

// `arguments` without the program name. `-h`/`--help` and `--version` win over the rest.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// What `--help` prints: what Zorvik is, its options and the one file it writes.
std::string helpText();

// What `--version` prints: the version as the about window shows it, "Zorvik 1.0 (1)".
std::string versionText(const std::string& version, const std::string& build);

}  // namespace zorvik
