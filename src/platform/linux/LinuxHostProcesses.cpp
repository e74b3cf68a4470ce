#include <unistd.h>

#include <cerrno>

#include "platform/linux/LinuxHost.h"

// Process operations: being written. Until then the process table reads as unavailable.
namespace zorvik::platform {

std::optional<std::vector<ProcessEntry>> LinuxHost::processTable() { return std::nullopt; }
std::optional<std::string> LinuxHost::executablePath(std::int32_t) { return std::nullopt; }
double LinuxHost::tickToNanos() { return 1e9 / static_cast<double>(::sysconf(_SC_CLK_TCK)); }
std::int32_t LinuxHost::ownPid() { return ::getpid(); }
std::uint32_t LinuxHost::realUid() { return ::getuid(); }
std::optional<CommandOutput> LinuxHost::runCommand(
    const std::string&, const std::vector<std::string>&,
    const std::vector<std::pair<std::string, std::string>>&) {
    return std::nullopt;
}
int LinuxHost::sendKill(std::int32_t) { return EPERM; }
std::string LinuxHost::errorText(int) { return {}; }
std::optional<int> LinuxHost::runAdministratorKill(std::int32_t) { return std::nullopt; }

}  // namespace zorvik::platform
