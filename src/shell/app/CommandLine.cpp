#include "shell/app/CommandLine.h"

#include <cstdint>
#include <cstdio>
#include <optional>

#include "sampling/PrometheusQuery.h"

namespace zorvik {

CommandLine parseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool title = false, follow = false, formatGiven = false, list = false;
    auto invalid = [](std::string message) {
        CommandLine bad;
        bad.mode = CommandLine::Mode::invalid;
        bad.error = std::move(message);
        return bad;
    };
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
        // An option's value, as the next argument or after "=".
        auto value = [&](const std::string& option) -> std::optional<std::string> {
            if (argument == option) {
                if (i + 1 == arguments.size()) return std::nullopt;
                return arguments[++i];
            }
            return argument.substr(option.size() + 1);
        };
        auto is = [&argument](const std::string& option) {
            return argument == option || argument.rfind(option + "=", 0) == 0;
        };
        if (argument == "--title") {
            title = true;
        } else if (argument == "--list") {
            list = true;
        } else if (is("--prometheus")) {
            const auto url = value("--prometheus");
            if (!url)
                return invalid("--prometheus: нужен адрес сервера, например http://host:9090");
            if (url->rfind("http://", 0) != 0 && url->rfind("https://", 0) != 0)
                return invalid("--prometheus: адрес начинается с http:// или https://");
            line.prometheus = *url;
        } else if (is("--instance")) {
            const auto name = value("--instance");
            if (!name || name->empty())
                return invalid("--instance: нужно имя экземпляра, например host:9100");
            line.instance = *name;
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
            if (!format)
                return invalid("Неизвестный формат «" + prometheus::withoutCredentials(name) +
                               "»: plain, pango или json");
            line.format = *format;
            formatGiven = true;
        } else {
            return invalid("Неизвестный параметр «" + prometheus::withoutCredentials(argument) +
                           "». Справка: zorvik --help");
        }
    }
    if (list) {
        if (line.prometheus.empty())
            return invalid("--list действует только вместе с --prometheus");
        if (title || !line.instance.empty())
            return invalid("--list не сочетается с --title и --instance");
        line.mode = CommandLine::Mode::list;
        return line;
    }
    if (line.prometheus.empty() != line.instance.empty()) {
        return invalid(line.instance.empty() ? "--prometheus: нужен и --instance ИМЯ (или --list)"
                                             : "--instance действует только вместе с --prometheus");
    }
    if ((follow || formatGiven) && !title) {
        return invalid("--follow и --format действуют только вместе с --title");
    }
    line.follow = follow;
    if (title) line.mode = CommandLine::Mode::title;
    return line;
}

std::vector<std::string> sourceArguments(const CommandLine& line) {
    if (line.prometheus.empty()) return {};
    return {"--prometheus", line.prometheus, "--instance", line.instance};
}

std::string sourceKey(const CommandLine& line) {
    if (line.prometheus.empty()) return {};
    // FNV-1a, 64 bits: the same on every machine and run.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const unsigned char c :
         prometheus::withoutCredentials(line.prometheus) + '\n' + line.instance) {
        hash = (hash ^ c) * 0x100000001b3ULL;
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

std::string helpText() {
    return "Использование: zorvik [ПАРАМЕТР…]\n"
           "Zorvik — монитор загрузки системы в панели рабочего стола: загрузка процессора,\n"
           "видеокарты, памяти и диска в строке состояния, по щелчку — панель с самыми\n"
           "активными процессами. Без параметров запускает значок в панели (один на сеанс;\n"
           "повторный запуск открывает панель уже запущенного Zorvik).\n"
           "\n"
           "Параметры:\n"
           "  --title            напечатать заголовок (загрузку) один раз и выйти\n"
           "  --title --follow   печатать заголовок при каждом изменении\n"
           "  --format ФОРМАТ    формат заголовка: plain, pango или json (с --title)\n"
           "  --prometheus URL --instance ИМЯ\n"
           "                     показывать другой компьютер, за которым следит сервер\n"
           "                     Prometheus (вместе с --title — его заголовок); пароль из URL\n"
           "                     (https://user:pass@host:9090) или токен из переменной\n"
           "                     ZORVIK_PROMETHEUS_TOKEN Zorvik с вашего согласия хранит в связке\n"
           "                     ключей рабочего стола, и дальше достаточно адреса без пароля\n"
           "  --prometheus URL --list\n"
           "                     напечатать экземпляры, о которых у сервера есть данные\n"
           "  -h, --help         показать эту справку и выйти\n"
           "  --version          показать версию и выйти\n"
           "\n"
           "В GNOME загрузку показывает в верхней панели расширение Zorvik\n"
           "(zorvik@example.zorvik): при первом запуске Zorvik предлагает его включить,\n"
           "в настройках его включает и выключает переключатель «Показывать в верхней панели».\n"
           "\n"
           "Zorvik не хранит настроек. Он пишет два файла: запись автозапуска\n"
           "$XDG_CONFIG_HOME/autostart/zorvik.desktop (обычно "
           "~/.config/autostart/zorvik.desktop),\n"
           "когда в настройках включён запуск при входе (Zorvik другого компьютера пишет свою\n"
           "запись, zorvik-m….desktop), и ответ на предложение показывать загрузку в панели\n"
           "рабочего стола, $XDG_STATE_HOME/zorvik/answers (обычно "
           "~/.local/state/zorvik/answers).\n";
}

std::string versionText(const std::string& version, const std::string& build) {
    return "Zorvik " + version + " (" + build + ")\n";
}

}  // namespace zorvik
