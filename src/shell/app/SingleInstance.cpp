#include "shell/app/SingleInstance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace zorvik {

std::string SingleInstance::lockName(const std::string& display) {
    std::string name = "zorvik-";
    for (char c : display) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '.';
        name += safe ? c : '_';
    }
    if (display.empty()) name += "session";
    return name + ".lock";
}

SingleInstance::SingleInstance(std::string runtimeDirectory, const std::string& display) {
    if (runtimeDirectory.empty()) {
        const char* xdg = std::getenv("XDG_RUNTIME_DIR");
        runtimeDirectory = xdg && *xdg == '/' ? xdg : "/tmp";
        if (runtimeDirectory == "/tmp") {
            runtimeDirectory += "/zorvik-" + std::to_string(::getuid());
            ::mkdir(runtimeDirectory.c_str(), 0700);
            // A directory someone else made in /tmp could be used to keep us from starting:
            // only our own, private directory holds the lock.
            struct stat info {};
            if (::lstat(runtimeDirectory.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
                info.st_uid != ::getuid() || (info.st_mode & 0077) != 0) {
                lockable_ = false;
                return;
            }
        }
    }
    path_ = runtimeDirectory + "/" + lockName(display);
    const int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        // No lock file can be made (a missing or read-only directory): whether another
        // Zorvik runs is unknown, which is not the same as knowing that one does.
        lockable_ = false;
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;
    }
    fd_ = fd;
}

SingleInstance::~SingleInstance() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace zorvik
