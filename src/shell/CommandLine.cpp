#include "shell/CommandLine.h"

namespace zorvik {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool title = false, follow = false, formatGiven = false;
    auto invalid = [](std::string message) {
        CommandLine bad;
        bad.mode = CommandLine::Mode::invalid;
        bad.error = std::move(message);
        return bad;
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--title") {
            title = true;
        } else if (argument == "--follow") {
            follow = true;
        } else if (argument == "--format" || argument.rfind("--format=", 0) == 0) {
            std::string name;
            if (argument == "--format") {
                if (i + 1 == arguments.size())
                    return invalid("--format: нужен формат: plain, pango или json");
                name = arguments[++i];
            } else {
                name = argument.substr(9);
            }
            const auto format = titleFormatNamed(name);
            if (!format) return invalid("Неизвестный формат «" + name + "»: plain, pango или json");
            line.format = *format;
            formatGiven = true;
        } else {
            return invalid("Неизвестный параметр «" + argument + "»");
        }
    }
    if ((follow || formatGiven) && !title) {
        return invalid("--follow и --format действуют только вместе с --title");
    }
    line.follow = follow;
    if (title) line.mode = CommandLine::Mode::title;
    return line;
}

}  // namespace zorvik
