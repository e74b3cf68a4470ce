#include "platform/linux/LinuxHost.h"

// Metric readers: being written. Until then every read fails.
namespace zorvik::platform {

std::optional<std::vector<ProcessorTicks>> LinuxHost::processorTicks() { return std::nullopt; }
std::optional<std::vector<AcceleratorStatistics>> LinuxHost::acceleratorStatistics() {
    return std::nullopt;
}
std::optional<MemoryPageCounts> LinuxHost::memoryPageCounts() { return std::nullopt; }
std::uint64_t LinuxHost::pageSize() { return 4096; }
std::uint64_t LinuxHost::physicalMemory() { return 0; }
std::optional<VolumeCapacity> LinuxHost::primaryVolumeCapacity() { return std::nullopt; }
std::optional<VolumeCapacity> LinuxHost::fallbackVolumeCapacity() { return std::nullopt; }
std::optional<std::vector<BlockDeviceCounters>> LinuxHost::blockDeviceCounters() {
    return std::nullopt;
}
std::uint64_t LinuxHost::monotonicNanos() { return 0; }

}  // namespace zorvik::platform
