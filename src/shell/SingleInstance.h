#pragma once

#include <string>

namespace zorvik {

// One Zorvik per desktop session: an exclusive flock on a lock file in the runtime
// directory, named for the display. Held until the process ends.
class SingleInstance final {
  public:
    // `runtimeDirectory` empty: $XDG_RUNTIME_DIR, else /tmp. `display`: the session's
    // display name (WAYLAND_DISPLAY or DISPLAY).
    SingleInstance(std::string runtimeDirectory, const std::string& display);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process holds the lock (no other Zorvik runs in the session).
    bool acquired() const { return fd_ >= 0; }
    const std::string& path() const { return path_; }

    // The lock file name for a display: unsafe characters replaced, so a display name can
    // never point the lock elsewhere.
    static std::string lockName(const std::string& display);

  private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace zorvik
