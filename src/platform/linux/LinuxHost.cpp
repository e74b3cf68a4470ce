#include "platform/linux/LinuxHost.h"

#include <unistd.h>

namespace zorvik::platform {

LinuxHost::LinuxHost(std::string root) : root_(std::move(root)) {
    while (root_.size() > 1 && root_.back() == '/') root_.pop_back();
    if (root_ == "/") root_.clear();
}

LinuxHost::~LinuxHost() {
    if (procFd_ >= 0) ::close(procFd_);
}

std::string LinuxHost::at(const std::string& path) const { return root_ + path; }

}  // namespace zorvik::platform
