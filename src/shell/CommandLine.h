#pragma once

#include <string>
#include <vector>

#include "format/TitleText.h"

namespace zorvik {

// What the command line asks for. Without options Zorvik runs as the desktop's status item;
// `--title [--follow] [--format plain|pango|json]` prints the current title for panels and
// bars that show a command's output, once or on every change.
struct CommandLine {
    enum class Mode { run, title, invalid };
    Mode mode = Mode::run;
    bool follow = false;
    TitleFormat format = TitleFormat::plain;
    std::string error;  // for Mode::invalid: the message for the user
};

// `arguments` without the program name.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

}  // namespace zorvik
