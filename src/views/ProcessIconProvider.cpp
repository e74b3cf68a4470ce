/*
 * Finds an icon for a process by matching its executable against the installed desktop entries.
 * icon() shortens the path to a location and looks it up in a least-recently-used cache; on a
 * miss, fetch() asks iconNameFor() for the entry's icon name, lets namedIcon() turn that into an
 * icon and falls back to generic(), and icon() shows the gear when the result is null. The index
 * of programs is built at the first such lookup and relies on dataDirs_ being in order of
 * precedence. No locks guard the caches or the index, so calls belong on one thread.
 */
#include "views/ProcessIconProvider.h"

#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "views/Toolkit.h"

namespace zorvik {
namespace {

namespace fs = std::filesystem;

// Programs that only start another one: their name says nothing about the application.
constexpr std::array<std::string_view, 12> launchers = {"env",    "sh",      "bash",     "dash",
                                                        "zsh",    "flatpak", "snap",     "python3",
                                                        "python", "perl",    "xdg-open", "gio"};

// Compares only the part after the last slash, and exactly: "/usr/bin/env" is a launcher,
// "python3.12" is not.
bool isLauncher(std::string_view program) {
    const auto slash = program.rfind('/');
    const auto name = slash == std::string_view::npos ? program : program.substr(slash + 1);
    return std::find(launchers.begin(), launchers.end(), name) != launchers.end();
}

// The carriage return is in the set so that lines ending in CRLF parse like the others. The result
// points into s and must not outlive it.
std::string_view trim(std::string_view s) {
    const auto begin = s.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const auto end = s.find_last_not_of(" \t\r");
    return s.substr(begin, end - begin + 1);
}

// The string escapes of desktop entry values: \s \n \t \r \\.
std::string unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (const char next = value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // Unknown escapes keep their backslash: in an Exec value, \" has to reach
                // splitArguments() intact, which does its own unescaping inside quotes.
                out += '\\';
                out += next;
        }
    }
    return out;
}

// Splits an Exec command line into its arguments: spaces separate, double quotes group,
// and inside quotes a backslash escapes the next character.
std::vector<std::string> splitArguments(std::string_view line) {
    std::vector<std::string> arguments;
    std::string current;
    bool inArgument = false;
    bool quoted = false;
    // The line "/opt/My App/run" %U, quotes included, gives two arguments: /opt/My App/run and %U.
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size()) {
                current += line[++i];
            } else if (c == '"') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == ' ' || c == '\t') {
            // Tests inArgument rather than current, so that "" counts as an empty argument. The
            // move leaves current unspecified, hence the clear().
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else if (c == '"') {
            quoted = true;
            inArgument = true;
        } else {
            current += c;
            inArgument = true;
        }
    }
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

std::vector<std::string> searchPath() {
    const char* path = std::getenv("PATH");
    std::string_view rest = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::vector<std::string> dirs;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto dir = rest.substr(0, colon);
        if (!dir.empty()) dirs.emplace_back(dir);
        // Needed to end the loop: npos + 1 wraps to 0, so nothing would be removed from rest.
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return dirs;
}

// The real file behind a path (symbolic links resolved), or the path itself.
std::string resolved(const std::string& path) {
    std::error_code error;
    // The error_code form does not throw. It fails for a file that no longer exists, and the path
    // then stands as given.
    auto canonical = fs::canonical(path, error);
    return error ? path : canonical.string();
}

std::vector<std::string> xdgDataDirs() {
    std::vector<std::string> dirs;
    // The user's directory goes first, which lets its entries win over the system's in the index.
    // A relative XDG_DATA_HOME is ignored in favour of HOME.
    if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home == '/') {
        dirs.emplace_back(home);
    } else if (const char* user = std::getenv("HOME"); user && *user) {
        dirs.push_back(std::string(user) + "/.local/share");
    }
    const char* system = std::getenv("XDG_DATA_DIRS");
    std::string_view rest = system && *system ? system : "/usr/local/share:/usr/share";
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const auto dir = rest.substr(0, colon);
        if (!dir.empty() && dir.front() == '/') dirs.emplace_back(dir);
        if (colon == std::string_view::npos) break;
        rest.remove_prefix(colon + 1);
    }
    return dirs;
}

QIcon themeOrFileIcon(const std::string& name) {
    if (name.empty()) return {};
    const auto text = QString::fromStdString(name);
    if (name.front() == '/') return QFileInfo(text).isFile() ? QIcon(text) : QIcon();
    QIcon icon = QIcon::fromTheme(text);
    if (!icon.isNull()) return icon;
    // Some entries name the file of the icon rather than the icon.
    for (const char* extension : {".png", ".svg", ".xpm"}) {
        if (text.endsWith(QLatin1String(extension))) {
            // Each extension is four characters long: "foo.png" becomes "foo".
            icon = QIcon::fromTheme(text.chopped(4));
            if (!icon.isNull()) return icon;
        }
    }
    for (const char* extension : {"", ".png", ".svg", ".xpm"}) {
        const auto file = QStringLiteral("/usr/share/pixmaps/") + text + QLatin1String(extension);
        if (QFileInfo(file).isFile()) return QIcon(file);
    }
    return {};
}

}  // namespace

ProcessIconProvider& ProcessIconProvider::shared() {
    static ProcessIconProvider provider(xdgDataDirs(), [] {
        QIcon gear;
        for (const double ratio : {1.0, 2.0, 3.0})
            gear.addPixmap(
                tk::symbolPixmap("gearshape.fill", 17, tk::label(tk::Level::secondary), ratio));
        return gear;
    });
    return provider;
}

// A capacity of 0 becomes 1, so the entry that icon() has just stored is never the one it evicts.
ProcessIconProvider::ProcessIconProvider(std::vector<std::string> dataDirs, ImageSource gear,
                                         std::size_t cacheCapacity)
    : dataDirs_(std::move(dataDirs)),
      drawGear_(std::move(gear)),
      cacheCapacity_(std::max<std::size_t>(cacheCapacity, 1)) {}

// Cuts the path after the first component that ends in ".app", so all programs inside share one
// icon: "/opt/Foo.app/bin/foo" gives "/opt/Foo.app". Without such a component the path comes back
// unchanged.
std::string ProcessIconProvider::iconLocation(std::string_view path) {
    std::string location;
    std::size_t pos = 0;
    while (pos < path.size()) {
        const auto slash = path.find('/', pos);
        const auto end = slash == std::string_view::npos ? path.size() : slash;
        const auto component = path.substr(pos, end - pos);
        if (!component.empty()) {
            location += '/';
            location += component;
            if (component.ends_with(".app")) return location;
        }
        pos = end + 1;
    }
    return std::string(path);
}

QIcon ProcessIconProvider::icon(const ProcInfo& process) {
    if (!process.path || process.path->empty()) return gear();
    const auto location = iconLocation(*process.path);
    // A location without an icon of its own is cached as a null icon and shown as the gear of
    // the current look.
    if (auto it = cache_.find(location); it != cache_.end()) {
        // Moves the entry to the front as the most recent. splice() keeps list iterators valid, so
        // those stored in cache_ still hold.
        recent_.splice(recent_.begin(), recent_, it->second);
        const QIcon& cached = it->second->second;
        return cached.isNull() ? gear() : cached;
    }
    auto fetched = fetch(location);
    recent_.emplace_front(location, fetched);
    cache_.emplace(location, recent_.begin());
    if (cache_.size() > cacheCapacity_) {
        // The key is read from the list's last node, so the map entry has to go before pop_back().
        cache_.erase(recent_.back().first);
        recent_.pop_back();
    }
    return fetched.isNull() ? gear() : fetched;
}

QIcon ProcessIconProvider::fetch(const std::string& location) {
    ++fetchCount_;
    if (QIcon icon = namedIcon(iconNameFor(location)); !icon.isNull()) return icon;
    return generic();
}

QIcon ProcessIconProvider::namedIcon(const std::string& name) {
    if (name.empty()) return {};
    // Null icons are kept too, so a name without an icon is not searched for again on disk.
    if (auto it = iconByNameCache_.find(name); it != iconByNameCache_.end()) return it->second;
    // Names come from the installed desktop entries; should they outnumber the cache, the
    // shared ones start afresh (the location cache still holds what it shows).
    if (iconByNameCache_.size() >= cacheCapacity_) iconByNameCache_.clear();
    return iconByNameCache_.emplace(name, themeOrFileIcon(name)).first->second;
}

const QIcon& ProcessIconProvider::gear() {
    // Tinted with the text colour: one drawing for each look and contrast, so it follows a
    // switch.
    auto& gear = gears_[(tk::isDark() ? 1 : 0) + (tk::contrast() == tk::Contrast::high ? 2 : 0)];
    if (!gear) {
        gear = drawGear_ ? drawGear_() : QIcon();
        if (gear->isNull()) {
            QPixmap empty(16, 16);
            empty.fill(Qt::transparent);
            gear = QIcon(empty);
        }
    }
    return *gear;
}

const QIcon& ProcessIconProvider::generic() {
    if (!generic_) generic_ = QIcon::fromTheme(QStringLiteral("application-x-executable"));
    return *generic_;
}

// Undoes the value's own escapes first, then the quoting of the command line. A leading env is
// skipped with its assignments and options: "env LANG=C firefox %u" gives "firefox".
std::string ProcessIconProvider::execProgram(std::string_view exec) {
    const auto arguments = splitArguments(unescapeValue(trim(exec)));
    std::size_t i = 0;
    if (i < arguments.size() && (arguments[i] == "env" || arguments[i] == "/usr/bin/env")) {
        ++i;
        while (i < arguments.size() &&
               (arguments[i].find('=') != std::string::npos || arguments[i].starts_with("-")))
            ++i;
    }
    return i < arguments.size() ? arguments[i] : std::string();
}

std::optional<ProcessIconProvider::DesktopEntry> ProcessIconProvider::parseDesktopEntry(
    std::string_view text) {
    DesktopEntry entry;
    bool inMainGroup = false;
    bool hidden = false;
    bool application = true;
    std::string exec;
    std::string tryExec;
    while (!text.empty()) {
        const auto newline = text.find('\n');
        const auto line = trim(text.substr(0, newline));
        text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Later groups, such as those of desktop actions, have Exec lines of their own that
            // must not replace the main one.
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup) continue;
        const auto equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        const auto key = trim(line.substr(0, equals));
        const auto value = trim(line.substr(equals + 1));
        if (key == "Exec") {
            // Kept escaped, since execProgram() unescapes it; doing so twice would lose
            // backslashes.
            exec = std::string(value);
        } else if (key == "TryExec") {
            tryExec = unescapeValue(value);
        } else if (key == "Icon") {
            entry.icon = unescapeValue(value);
        } else if (key == "Hidden") {
            hidden = value == "true";
        } else if (key == "Type") {
            application = value == "Application";
        }
    }
    if (hidden || !application || entry.icon.empty()) return std::nullopt;
    // With a launcher indexed, each process of sh or flatpak would get this entry's icon. Such an
    // entry can still count through TryExec.
    if (auto program = execProgram(exec); !program.empty() && !isLauncher(program))
        entry.programs.push_back(std::move(program));
    if (!tryExec.empty()) entry.programs.push_back(std::move(tryExec));
    if (entry.programs.empty()) return std::nullopt;
    return entry;
}

// program must not be empty, which parseDesktopEntry() ensures; front() would be undefined.
void ProcessIconProvider::indexProgram(const std::string& program, const std::string& icon) {
    // The first entry for a program wins: data directories come in order of precedence.
    if (program.front() == '/') {
        iconByPath_.emplace(resolved(program), icon);
        return;
    }
    // A relative path with a slash depends on the current directory and cannot be matched.
    if (program.find('/') != std::string::npos) return;
    iconByName_.emplace(program, icon);
    // The bare name is also indexed by the real file it starts: the first match in PATH, links
    // resolved. So a firefox linked to /usr/lib/firefox/firefox is found by that path too.
    for (const auto& dir : searchPath()) {
        const auto candidate = dir + "/" + program;
        std::error_code error;
        if (fs::is_regular_file(candidate, error)) {
            iconByPath_.emplace(resolved(candidate), icon);
            break;
        }
    }
}

void ProcessIconProvider::buildIndex() {
    indexed_ = true;
    for (const auto& dataDir : dataDirs_) {
        const fs::path applications = fs::path(dataDir) / "applications";
        std::error_code error;
        std::vector<fs::path> files;
        // A missing applications directory sets error, so the loop does not start and the next
        // data directory follows.
        for (fs::recursive_directory_iterator
                 it(applications, fs::directory_options::skip_permission_denied, error),
             end;
             !error && it != end; it.increment(error)) {
            if (it->path().extension() == ".desktop" && it->is_regular_file(error))
                files.push_back(it->path());
        }
        // Directory order is unspecified, and the first entry for a program wins; sorting makes
        // the winner the same at each run.
        std::sort(files.begin(), files.end());
        for (const auto& file : files) {
            std::ifstream in(file);
            if (!in) continue;
            std::ostringstream text;
            text << in.rdbuf();
            const auto entry = parseDesktopEntry(text.str());
            if (!entry) continue;
            for (const auto& program : entry->programs) indexProgram(program, entry->icon);
        }
    }
}

std::string ProcessIconProvider::iconNameFor(const std::string& location) {
    if (!indexed_) buildIndex();
    // The full path goes before the bare name, since two programs in different directories can
    // share a name. A location that matches nothing gives an empty name, which leads fetch() to
    // generic().
    if (auto it = iconByPath_.find(location); it != iconByPath_.end()) return it->second;
    if (auto it = iconByPath_.find(resolved(location)); it != iconByPath_.end()) return it->second;
    const auto slash = location.rfind('/');
    const auto name = slash == std::string::npos ? location : location.substr(slash + 1);
    if (auto it = iconByName_.find(name); it != iconByName_.end()) return it->second;
    return {};
}

}  // namespace zorvik
