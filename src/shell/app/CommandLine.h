#pragma once

#include <string>
#include <vector>

#include "format/TitleText.h"

namespace zorvik {

// What the command line asks for. Without options Zorvik runs as the desktop's status item;
// `--title [--follow] [--format plain|pango|json]` prints the current title for panels and
// bars that show a command's output, once or on every change. `--prometheus URL --instance
// NAME` shows another machine that a Prometheus server watches, as the item or with --title;
// `--prometheus URL --list` prints the machines the server knows.
struct CommandLine {
    enum class Mode { run, title, list, help, version, invalid };
    Mode mode = Mode::run;
    bool follow = false;
    TitleFormat format = TitleFormat::plain;
    std::string prometheus;  // the server's URL; empty: this machine
    std::string instance;    // the machine on the server
    std::string error;       // for Mode::invalid: the message for the user
};

// The arguments that start the same Zorvik again (for launch at login): the source's options.
std::vector<std::string> sourceArguments(const CommandLine& line);

// A short stable name for the source of `line`'s figures, for the lock, the bus name and the
// autostart entry of its Zorvik ("" for this machine): hex digits of a hash of the server's
// address without credentials and the instance.
std::string sourceKey(const CommandLine& line);

// `arguments` without the program name. `-h`/`--help` and `--version` win over the rest.
CommandLine parseCommandLine(const std::vector<std::string>& arguments);

// What `--help` prints: what Zorvik is, its options and the one file it writes.
std::string helpText();

// What `--version` prints: the version as the about window shows it, "Zorvik 1.0 (1)".
std::string versionText(const std::string& version, const std::string& build);

}  // namespace zorvik
