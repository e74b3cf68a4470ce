#pragma once

#include <string>

namespace zorvik {

// One Zorvik per desktop session: an exclusive flock on a lock file in the runtime
// directory, named for the display. Held until the process ends.
class SingleInstance final {
  public:
    // `runtimeDirectory` empty: $XDG_RUNTIME_DIR, else a private /tmp/zorvik-UID (when that
    // is not ours alone, or the lock file cannot be made there, no lock is taken). `display`: the
    // session's display name (WAYLAND_DISPLAY or DISPLAY).
    SingleInstance(std::string runtimeDirectory, const std::string& display);
    ~SingleInstance();
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when no other Zorvik holds the session's lock.
    bool acquired() const { return fd_ >= 0 || !lockable_; }
    const std::string& path() const { return path_; }

    // The lock file name for a display: unsafe characters replaced, so a display name can
    // never point the lock elsewhere.
    static std::string lockName(const std::string& display);

  private:
    std::string path_;
    int fd_ = -1;
    bool lockable_ = true;  // false when no safe place for the lock exists
};

}  // namespace zorvik
