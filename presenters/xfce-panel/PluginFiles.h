#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zorvik::xfce {

// The desktop file the panel loads the plugin NAME by: the first
// DIR/xfce4/panel/plugins/NAME.desktop that exists, DIR taken in the panel's order (the user's
// data folder, then the system's in their order). Nothing when there is none.
std::optional<std::string> entryFile(std::string_view name, const std::string& userDataDir,
                                     const std::vector<std::string>& systemDataDirs,
                                     const std::function<bool(const std::string&)>& exists);

// Whether the plugin's files (its module and its desktop file) are gone for good, from looks at
// them as they change. The panel lists a plugin whose files are gone at its next start as one
// it cannot load; a plugin that finds them gone takes itself off the panel first. An upgrade
// renames each new file over the old one, so the files are never missing then; files missing
// at two looks `grace` apart, and at none in between, are gone.
class FilesGone {
  public:
    using Clock = std::chrono::steady_clock;

    explicit FilesGone(Clock::duration grace) : grace_(grace) {}

    // A look at `now`: `present` whether all the files are there. True when they are gone.
    bool look(bool present, Clock::time_point now);
    // While the files are missing and not yet gone: when the next look may find them gone.
    std::optional<Clock::time_point> due() const;

  private:
    Clock::duration grace_;
    std::optional<Clock::time_point> missingSince_;
};

}  // namespace zorvik::xfce
