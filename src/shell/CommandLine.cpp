/*
 * Turns the program's arguments into one CommandLine value and supplies the texts for --help and
 * --version. Parsing goes over the arguments twice: first for help and version alone, then for the
 * title options, whose combination is checked once the loop has ended. Bad input comes back as
 * Mode::invalid with a message, so printing and exiting are left to the caller.
 */
#include "shell/CommandLine.h"

namespace zorvik {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool title = false, follow = false, formatGiven = false;
    // Builds a fresh value, so options read before the error do not show in the result.
    auto invalid = [](std::string message) {
        CommandLine bad;
        bad.mode = CommandLine::Mode::invalid;
        bad.error = std::move(message);
        return bad;
    };
    // Help wins even after an unknown option: "--bogus --help" gives help. Between help and
    // version, the one written first decides.
    for (const std::string& argument : arguments) {
        if (argument == "-h" || argument == "--help") {
            line.mode = CommandLine::Mode::help;
            return line;
        }
        if (argument == "--version") {
            line.mode = CommandLine::Mode::version;
            return line;
        }
    }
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
                // Steps over the value so the loop does not read it as an option.
                name = arguments[++i];
            } else {
                // "--format=" is 9 characters long: "--format=json" leaves "json", and "--format="
                // alone an empty name.
                name = argument.substr(9);
            }
            const auto format = titleFormatNamed(name);
            if (!format) return invalid("Неизвестный формат «" + name + "»: plain, pango или json");
            line.format = *format;
            formatGiven = true;
        } else {
            return invalid("Неизвестный параметр «" + argument + "». Справка: zorvik --help");
        }
    }
    // Checked after the loop so the order is free: "--follow --title" is accepted. formatGiven is
    // needed because plain is also the default, so line.format cannot tell whether the option was
    // given.
    if ((follow || formatGiven) && !title) {
        return invalid("--follow и --format действуют только вместе с --title");
    }
    line.follow = follow;
    if (title) line.mode = CommandLine::Mode::title;
    return line;
}

std::string helpText() {
    return "Использование: zorvik [ПАРАМЕТР]\n"
           "Zorvik — монитор загрузки системы в панели рабочего стола: загрузка процессора,\n"
           "видеокарты, памяти и диска в строке состояния, по щелчку — панель с самыми\n"
           "активными процессами. Без параметров запускает значок в панели (один на сеанс;\n"
           "повторный запуск открывает панель уже запущенного Zorvik).\n"
           "\n"
           "Параметры:\n"
           "  --title            напечатать заголовок (загрузку) один раз и выйти\n"
           "  --title --follow   печатать заголовок при каждом изменении\n"
           "  --format ФОРМАТ    формат заголовка: plain, pango или json (с --title)\n"
           "  -h, --help         показать эту справку и выйти\n"
           "  --version          показать версию и выйти\n"
           "\n"
           "Zorvik не хранит настроек. Единственный файл, который он пишет, — запись\n"
           "автозапуска $XDG_CONFIG_HOME/autostart/zorvik.desktop (обычно\n"
           "~/.config/autostart/zorvik.desktop), когда в настройках включён запуск при входе.\n";
}

std::string versionText(const std::string& version, const std::string& build) {
    return "Zorvik " + version + " (" + build + ")\n";
}

}  // namespace zorvik
