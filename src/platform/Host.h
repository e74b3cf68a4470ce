#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zorvik::platform {

// Cumulative tick counters of one logical processor. Unsigned 32-bit on purpose:
// differences are taken modulo 2^32, so a counter that wrapped still gives the true delta.
struct ProcessorTicks {
    std::uint32_t user = 0;
    std::uint32_t system = 0;
    std::uint32_t idle = 0;
    std::uint32_t nice = 0;
};

// Utilisation statistics of one graphics accelerator, keyed by statistic name
// ("Device Utilization %", "Renderer Utilization %", "Tiler Utilization %", "GPU Busy").
using AcceleratorStatistics = std::map<std::string, double, std::less<>>;

// Page counts that together make up the memory in use.
struct MemoryPageCounts {
    std::uint64_t active = 0;
    std::uint64_t wired = 0;
    std::uint64_t compressed = 0;
};

// Capacity of a volume in bytes: its size and what is available to the user.
struct VolumeCapacity {
    std::uint64_t total = 0;
    std::uint64_t available = 0;
};

// Cumulative bytes read and written by one whole block device since boot.
struct BlockDeviceCounters {
    std::string name;
    std::uint64_t bytesRead = 0;
    std::uint64_t bytesWritten = 0;
};

// Resource counters of one process, read in the same pass as its table entry.
struct ProcessUsage {
    std::uint64_t cpuTime = 0;               // user + system, in clock ticks (see tickToNanos)
    std::uint64_t footprint = 0;             // resident bytes
    std::optional<std::uint64_t> diskBytes;  // read + written; absent when not readable
};

// One entry of the kernel's process table.
struct ProcessEntry {
    std::int32_t pid = 0;
    std::string comm;             // short command name
    std::uint32_t uid = 0;        // effective user id
    std::uint64_t startTime = 0;  // start time in clock ticks after boot; tells a reused pid apart
    std::optional<ProcessUsage> usage;  // absent when the counters could not be read
};

struct CommandOutput {
    int exitStatus = -1;
    std::string standardOutput;
};

// Everything the system needs of its operating system. Every operation is a snapshot
// read; none keeps state between calls. Failures are reported as absent values.
class Host {
  public:
    virtual ~Host() = default;

    // Processors: one entry per logical processor in kernel order; absent on failure.
    virtual std::optional<std::vector<ProcessorTicks>> processorTicks() = 0;

    // Graphics: one map per accelerator; absent when enumeration itself failed.
    virtual std::optional<std::vector<AcceleratorStatistics>> acceleratorStatistics() = 0;

    // Memory.
    virtual std::optional<MemoryPageCounts> memoryPageCounts() = 0;
    virtual std::uint64_t pageSize() = 0;
    virtual std::uint64_t physicalMemory() = 0;

    // Root volume: the primary source and the fallback; the two are never mixed.
    virtual std::optional<VolumeCapacity> primaryVolumeCapacity() = 0;
    virtual std::optional<VolumeCapacity> fallbackVolumeCapacity() = 0;

    // Whole physical disks; absent when the statistics could not be read at all.
    virtual std::optional<std::vector<BlockDeviceCounters>> blockDeviceCounters() = 0;

    // Monotonic clock in nanoseconds.
    virtual std::uint64_t monotonicNanos() = 0;

    // Processes: absent when the table could not be read at all.
    virtual std::optional<std::vector<ProcessEntry>> processTable() = 0;
    // The executable link's text as the kernel gives it ("… (deleted)" included).
    virtual std::optional<std::string> executablePath(std::int32_t pid) = 0;
    virtual double tickToNanos() = 0;
    virtual std::int32_t ownPid() = 0;
    virtual std::uint32_t realUid() = 0;

    // Runs a program with the given arguments (no shell), the own environment plus the
    // given overrides, stdout captured to the end and stderr discarded. Absent when it
    // could not be started.
    virtual std::optional<CommandOutput> runCommand(
        const std::string& program, const std::vector<std::string>& arguments,
        const std::vector<std::pair<std::string, std::string>>& environmentOverrides) = 0;

    // Sends SIGKILL; returns 0 on success, else the errno value.
    virtual int sendKill(std::int32_t pid) = 0;
    virtual std::string errorText(int errorNumber) = 0;

    // Kills the process with administrator rights after asking the user to authenticate.
    // Blocks until done; returns the exit status of the privileged helper, or absent when
    // it could not be started.
    virtual std::optional<int> runAdministratorKill(std::int32_t pid) = 0;
};

}  // namespace zorvik::platform
