#include "platform/linux/LinuxHost.h"

#include <unistd.h>

#include <array>

namespace zorvik::platform {

std::string AdministratorKillPrograms::defaultKillHelper() {
    const std::string installed = ZORVIK_INSTALLED_KILL_HELPER;
    std::array<char, 4096> buffer;
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return installed;
    const std::string executable(buffer.data(), static_cast<std::size_t>(length));
    if (executable == ZORVIK_INSTALLED_EXECUTABLE) return installed;
    const std::string beside =
        executable.substr(0, executable.rfind('/') + 1) + "zorvik-kill-helper";
    return ::access(beside.c_str(), X_OK) == 0 ? beside : installed;
}

LinuxHost::LinuxHost(std::string root, AdministratorKillPrograms administratorKill)
    : root_(std::move(root)), administratorKill_(std::move(administratorKill)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    if (root_ == "/") root_.clear();
}

LinuxHost::~LinuxHost() {
    if (procFd_ >= 0) ::close(procFd_);
}

std::string LinuxHost::at(const std::string& path) const {
    return root_ + path;
}

}  // namespace zorvik::platform
