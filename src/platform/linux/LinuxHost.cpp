#include "platform/linux/LinuxHost.h"

#include <unistd.h>

#include <array>

#include "platform/linux/GraphicsCards.h"
#include "platform/linux/NvmlLibrary.h"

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

namespace {

std::string withoutTrailingSlash(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root == "/") root.clear();
    return root;
}

}  // namespace

LinuxHost::LinuxHost(std::string root, AdministratorKillPrograms administratorKill)
    : LinuxHost(root, withoutTrailingSlash(root).empty() ? systemNvml() : nullptr,
                std::move(administratorKill)) {}

LinuxHost::LinuxHost(std::string root, std::unique_ptr<NvmlLibrary> nvml,
                     AdministratorKillPrograms administratorKill)
    : root_(withoutTrailingSlash(std::move(root))),
      administratorKill_(std::move(administratorKill)),
      graphics_(std::make_unique<GraphicsCards>(root_, std::move(nvml))) {}

LinuxHost::~LinuxHost() {
    if (procFd_ >= 0) ::close(procFd_);
}

std::string LinuxHost::at(const std::string& path) const {
    return root_ + path;
}

}  // namespace zorvik::platform
