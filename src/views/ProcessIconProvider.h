#pragma once

#include <QIcon>
#include <cstddef>
#include <functional>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "processes/ProcInfo.h"

namespace zorvik {

// The small picture at the start of a process row. A process inside an application bundle
// shows the bundle's icon, any other executable the icon of the desktop entry that starts it
// (looked up in the icon theme), else a generic executable icon; a process without a path
// shows the gear. Icons are looked up once per location and kept while they are among the
// most recently used (the cache is bounded; the least recently used icon goes first).
// Pictures are shared, never drawn twice: the gear and the generic icon are made once, and
// locations with the same theme icon hold the same one, so a cache entry costs a reference.
//
// Main thread only: the cache has no lock.
class ProcessIconProvider final {
  public:
    using ImageSource = std::function<QIcon()>;

    // The one instance of the application, over the XDG data directories.
    static ProcessIconProvider& shared();

    // `dataDirs` are searched for applications/*.desktop in order (first entry wins);
    // `gear` draws the picture for processes without a path, once.
    ProcessIconProvider(std::vector<std::string> dataDirs, ImageSource gear,
                        std::size_t cacheCapacity = defaultCacheCapacity);

    // Enough for every application a desktop runs at once, small enough to stay small.
    static constexpr std::size_t defaultCacheCapacity = 256;

    QIcon icon(const ProcInfo& process);

    // Locations looked up so far (cache misses).
    std::size_t fetchCount() const { return fetchCount_; }
    std::size_t cacheSize() const { return cache_.size(); }

    // The location whose icon stands for an executable: the outermost component ending in
    // ".app" (the bundle), else the path itself.
    static std::string iconLocation(std::string_view path);

    // The Icon of an application's desktop entry and the programs it names (Exec's program,
    // TryExec), or nothing when the text is not a usable application entry.
    struct DesktopEntry {
        std::vector<std::string> programs;
        std::string icon;
    };
    static std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);

    // The program an Exec line starts: its first argument, unquoted, after an `env` prefix.
    static std::string execProgram(std::string_view exec);

    // The Icon value of the desktop entry that starts `location`, or empty.
    std::string iconNameFor(const std::string& location);

  private:
    QIcon fetch(const std::string& location);
    // The icon an Icon value names, shared by every location that names it.
    QIcon namedIcon(const std::string& name);
    const QIcon& gear();
    const QIcon& generic();
    void buildIndex();
    void indexProgram(const std::string& program, const std::string& icon);

    std::vector<std::string> dataDirs_;
    ImageSource drawGear_;
    std::optional<QIcon> gears_[4];  // light, dark; then both in high contrast
    std::optional<QIcon> generic_;
    std::unordered_map<std::string, QIcon> iconByNameCache_;
    bool indexed_ = false;
    std::unordered_map<std::string, std::string> iconByPath_;  // resolved program path → Icon
    std::unordered_map<std::string, std::string> iconByName_;  // bare program name → Icon
    using Recent = std::list<std::pair<std::string, QIcon>>;   // most recently used first
    std::size_t cacheCapacity_;
    Recent recent_;
    std::unordered_map<std::string, Recent::iterator> cache_;
    std::size_t fetchCount_ = 0;
};

}  // namespace zorvik
