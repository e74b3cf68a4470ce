/*
 * Builds and tears down the Linux host and works out where its kill helper is installed. The root
 * is reduced to a plain prefix, which at() puts before absolute paths and the graphics reader also
 * receives. An empty prefix means the machine's own root, and only then is the system NVML loaded
 * by default.
 */
#include "platform/linux/LinuxHost.h"

#include <unistd.h>

#include <array>
#include <filesystem>

#include "platform/linux/Allocator.h"
#include "platform/linux/GraphicsCards.h"
#include "platform/linux/NvmlLibrary.h"

namespace zorvik::platform {

std::string AdministratorKillPrograms::defaultKillHelper() {
    std::array<char, 4096> buffer;
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink neither terminates the text nor reports truncation, so a completely filled buffer
    // counts as failure. The empty result makes runAdministratorKill return nullopt.
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size()) return {};
    return killHelperOf(std::string(buffer.data(), static_cast<std::size_t>(length)));
}

std::string AdministratorKillPrograms::killHelperOf(const std::string& executable) {
    // A replaced executable reads "/usr/bin/zorvik (deleted)": only its directory counts.
    const std::filesystem::path bin = std::filesystem::path(executable).parent_path();
    return (bin / ZORVIK_KILL_HELPER_DIR_FROM_BIN / "zorvik-kill-helper")
        .lexically_normal()
        .string();
}

namespace {

std::string withoutTrailingSlash(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // "/srv/tree//" becomes "/srv/tree" and "/" becomes "", so at("/proc") gives "/proc", not
    // "//proc".
    if (root == "/") root.clear();
    return root;
}

}  // namespace

// root is copied, not moved, because the other argument reads it too and argument evaluation order
// is unspecified.
LinuxHost::LinuxHost(std::string root, AdministratorKillPrograms administratorKill)
    : LinuxHost(root, withoutTrailingSlash(root).empty() ? systemNvml() : nullptr,
                std::move(administratorKill)) {}

// graphics_ takes the stripped root_, so root_ must stay declared before it.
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

void LinuxHost::releaseFreeMemory() {
    returnFreePagesToTheSystem();
}

}  // namespace zorvik::platform
