/*
 * Finds a panel plugin's desktop file among the data folders, and judges from timed looks whether
 * its files stay missing; the caller supplies both the existence check and the time.
 */
#include "PluginFiles.h"

namespace zorvik::xfce {

std::optional<std::string> entryFile(std::string_view name, const std::string& userDataDir,
                                     const std::vector<std::string>& systemDataDirs,
                                     const std::function<bool(const std::string&)>& exists) {
    const std::string relative = "/xfce4/panel/plugins/" + std::string(name) + ".desktop";
    std::vector<const std::string*> dirs{&userDataDir};
    for (const auto& dir : systemDataDirs) dirs.push_back(&dir);
    for (const std::string* dir : dirs) {
        // An empty folder would otherwise yield a path from the root.
        if (dir->empty() || dir->front() != '/') continue;
        std::string path = *dir;
        while (path.size() > 1 && path.back() == '/') path.pop_back();
        path += relative;
        if (exists(path)) return path;
    }
    return std::nullopt;
}

bool FilesGone::look(bool present, Clock::time_point now) {
    if (present) {
        missingSince_.reset();
        return false;
    }
    // The first missing look only starts the wait, so even a zero grace needs two looks.
    if (!missingSince_) {
        missingSince_ = now;
        return false;
    }
    return now - *missingSince_ >= grace_;
}

std::optional<FilesGone::Clock::time_point> FilesGone::due() const {
    if (!missingSince_) return std::nullopt;
    // Stays set, as a past time, once look() has returned true.
    return *missingSince_ + grace_;
}

}  // namespace zorvik::xfce
