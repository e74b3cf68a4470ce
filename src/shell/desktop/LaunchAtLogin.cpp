#include "shell/desktop/LaunchAtLogin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "shell/desktop/UserFiles.h"

namespace zorvik::LaunchAtLogin {

namespace {

// $XDG_CONFIG_HOME when absolute, else ~/.config; empty when there is no home.
std::filesystem::path configHome() {
    return UserFiles::baseDirectory("XDG_CONFIG_HOME", ".config");
}

[[noreturn]] void fail(int error, const std::string& what) {
    throw std::system_error(error, std::generic_category(), what);
}

std::string trim(const std::string& text) {
    const auto begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return {};
    const auto end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

std::string currentExecutable() {
    if (QCoreApplication::instance()) {
        const QString path = QCoreApplication::applicationFilePath();
        if (!path.isEmpty()) return path.toStdString();
    }
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string("zorvik") : path.string();
}

struct Entry {
    std::string fileName = "zorvik.desktop";
    std::vector<std::string> arguments;
};

Entry& currentEntry() {
    static Entry entry;
    return entry;
}

}  // namespace

void useEntry(std::string fileName, std::vector<std::string> arguments) {
    currentEntry() = Entry{std::move(fileName), std::move(arguments)};
}

std::filesystem::path entryPath() {
    const auto base = configHome();
    return base.empty() ? base : base / "autostart" / currentEntry().fileName;
}

std::string withTilde(const std::string& path, const std::string& home) {
    std::string prefix = home;
    while (prefix.size() > 1 && prefix.back() == '/') prefix.pop_back();
    if (prefix.empty() || prefix == "/" || prefix.front() != '/') return path;
    if (path == prefix) return "~";
    if (path.size() > prefix.size() && path.compare(0, prefix.size(), prefix) == 0 &&
        path[prefix.size()] == '/')
        return "~" + path.substr(prefix.size());
    return path;
}

std::string shownDirectory() {
    const auto path = entryPath();
    // No home to name: the folder where desktops look, as every user knows it.
    if (path.empty()) return "~/.config/autostart";
    return withTilde(path.parent_path().string(), UserFiles::homeDirectory());
}

std::string execProgram(const std::string& value) {
    // The string value's own escapes first, and a doubled percent sign as one.
    std::string text;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const bool last = i + 1 == value.size();
        if (value[i] == '\\' && !last) {
            const char c = value[++i];
            text += c == 's' ? ' ' : c == 'n' ? '\n' : c == 't' ? '\t' : c == 'r' ? '\r' : c;
        } else if (value[i] == '%' && !last && value[i + 1] == '%') {
            text += value[i++];
        } else {
            text += value[i];
        }
    }
    // Then the command line's: the first argument, quoted or up to the first blank.
    if (text.empty() || text.front() != '"') return text.substr(0, text.find_first_of(" \t"));
    std::string program;
    for (std::size_t i = 1; i < text.size(); ++i) {
        if (text[i] == '"') return program;
        if (text[i] == '\\' && i + 1 < text.size()) ++i;
        program += text[i];
    }
    return {};  // no closing quote: not a command line
}

bool isEnabled() {
    // Only our own entry counts: a regular file of its own (not a link to some other file,
    // not a directory) that runs zorvik.
    const auto path = entryPath();
    std::error_code error;
    if (path.empty() ||
        !std::filesystem::is_regular_file(std::filesystem::symlink_status(path, error)))
        return false;
    std::ifstream file(path);
    if (!file) return false;
    std::string line;
    bool inEntry = false;
    bool runsZorvik = false;
    while (std::getline(file, line)) {
        line = trim(line);
        if (!line.empty() && line.front() == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        if (!inEntry) continue;
        const auto equals = line.find('=');
        if (equals == std::string::npos) continue;
        const auto key = trim(line.substr(0, equals));
        const auto value = trim(line.substr(equals + 1));
        // The two ways the desktops turn an autostart entry off.
        if ((key == "Hidden" && value == "true") ||
            (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
        if (key == "Exec") {
            // zorvik wherever it is installed, or this very executable (which wrote it).
            const std::string program = execProgram(value);
            runsZorvik = std::filesystem::path(program).filename() == "zorvik" ||
                         program == currentExecutable();
        }
    }
    return runsZorvik;
}

std::string execArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (char c : argument) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // The Exec key is itself a string value: each backslash is written twice there, and
    // a literal percent sign is doubled; line breaks are written as escapes.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '%') {
            escaped += "%%";
        } else if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\t') {
            escaped += "\\t";
        } else if (c == '\r') {
            escaped += "\\r";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string entryText(const std::string& executable, const std::vector<std::string>& arguments) {
    std::ostringstream text;
    text << "[Desktop Entry]\n"
         << "Type=Application\n"
         << "Name=Zorvik\n"
         << "Comment=Загрузка системы в панели\n"
         << "Exec=" << execArgument(executable);
    for (const auto& argument : arguments) text << " " << execArgument(argument);
    text << "\n"
         << "Icon=zorvik\n"
         << "Terminal=false\n"
         << "X-GNOME-Autostart-enabled=true\n";
    return text.str();
}

void set(bool enabled) {
    const std::filesystem::path path = entryPath();
    if (path.empty()) fail(ENOENT, "HOME");
    if (!enabled) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) fail(errno, "unlink");
        return;
    }
    // Arguments may carry a server's credentials: then only the user may read the entry.
    const auto& arguments = currentEntry().arguments;
    UserFiles::writeAtomically(path, entryText(currentExecutable(), arguments),
                               arguments.empty() ? 0644 : 0600);
}

}  // namespace zorvik::LaunchAtLogin

namespace zorvik {

bool AutostartLoginItem::isEnabled() {
    return LaunchAtLogin::isEnabled();
}

bool AutostartLoginItem::setEnabled(bool enabled) {
    try {
        LaunchAtLogin::set(enabled);
        return true;
    } catch (const std::exception&) {
        return false;  // the system's reason is not shown
    }
}

std::string AutostartLoginItem::folder() {
    return LaunchAtLogin::shownDirectory();
}

}  // namespace zorvik
