#include "platform/linux/LinuxHost.h"

#include <unistd.h>

#include "platform/linux/GraphicsCards.h"
#include "platform/linux/NvmlLibrary.h"

namespace zorvik::platform {

namespace {

std::string withoutTrailingSlash(std::string root) {
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    if (root == "/") root.clear();
    return root;
}

}  // namespace

LinuxHost::LinuxHost(std::string root)
    : LinuxHost(root, withoutTrailingSlash(root).empty() ? systemNvml() : nullptr) {}

LinuxHost::LinuxHost(std::string root, std::unique_ptr<NvmlLibrary> nvml)
    : root_(withoutTrailingSlash(std::move(root))),
      graphics_(std::make_unique<GraphicsCards>(root_, std::move(nvml))) {}

LinuxHost::~LinuxHost() {
    if (procFd_ >= 0) ::close(procFd_);
}

std::string LinuxHost::at(const std::string& path) const {
    return root_ + path;
}

}  // namespace zorvik::platform
