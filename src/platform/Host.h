#pragma once

#include <chrono>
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
    std::uint64_t cpuTime = 0;  // user + system, in clock ticks (see tickToNanos)
    // Resident bytes as the table counts them: close enough to rank processes, not to show
    // (see residentBytes).
    std::uint64_t footprint = 0;
    std::optional<std::uint64_t> diskBytes;  // read + written; absent when not read or readable
    std::uint64_t readAt = 0;  // when these counters were read, on the bootTimeNanos() clock
};

// One entry of the kernel's process table.
struct ProcessEntry {
    std::int32_t pid = 0;
    std::string comm;             // short command name
    std::uint64_t startTime = 0;  // start time in clock ticks after boot; tells a reused pid apart
    std::optional<ProcessUsage> usage;  // absent when the counters could not be read
    std::int32_t parentPid = 0;
    bool kernelThread = false;  // a thread of the kernel's own: no memory, no command line
};

struct CommandOutput {
    int exitStatus = -1;
    std::string standardOutput;
};

// Everything the system needs of its operating system. Failures are reported as absent
// values. Every operation is a snapshot read, except that the accelerator figures may
// rest on the host's own previous reading (idle time counters need an interval).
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
    // Nanoseconds since boot, time asleep included: the clock that process start times and
    // the table's read times count on.
    virtual std::uint64_t bootTimeNanos() = 0;
    // Blocks the calling thread for about `duration`.
    virtual void sleepFor(std::chrono::nanoseconds duration) = 0;

    // Processes: absent when the table could not be read at all. Each process's counters
    // carry the moment they were read: a long pass over a busy table is no single instant.
    // The disk counters cost a file per process: they are read only when `withDiskBytes`.
    virtual std::optional<std::vector<ProcessEntry>> processTable(bool withDiskBytes) = 0;
    // The effective user id of one process; absent when it vanished.
    virtual std::optional<std::uint32_t> processOwner(std::int32_t pid) = 0;
    // The exact resident bytes of one process; absent when it vanished or is unreadable.
    virtual std::optional<std::uint64_t> residentBytes(std::int32_t pid) = 0;
    // The executable link's text as the kernel gives it ("… (deleted)" included).
    virtual std::optional<std::string> executablePath(std::int32_t pid) = 0;
    // The start of one process's command line as the kernel gives it: its words, each ending
    // in NUL; empty for a kernel thread or a zombie; absent when it could not be read.
    virtual std::optional<std::string> commandLine(std::int32_t pid) = 0;
    virtual double tickToNanos() = 0;
    virtual std::int32_t ownPid() = 0;
    virtual std::uint32_t realUid() = 0;

    // Runs a program with the given arguments (no shell), the own environment plus the
    // given overrides, stdout captured to the end and stderr discarded. A program still
    // running after `timeLimit` is killed and reaped, and its output is not used. Absent when
    // it could not be started or did not finish in time.
    virtual std::optional<CommandOutput> runCommand(
        const std::string& program, const std::vector<std::string>& arguments,
        const std::vector<std::pair<std::string, std::string>>& environmentOverrides,
        std::chrono::nanoseconds timeLimit) = 0;

    // Sends SIGKILL to `pid` only while it is the process that started at `startTime`
    // (a pid reused by another process is never signalled); returns 0 on success, else the
    // errno value, ESRCH when the process is gone or another one holds the pid.
    virtual int sendKill(std::int32_t pid, std::uint64_t startTime) = 0;
    // Whether the process that started at `startTime` has ended: exited (a zombie has
    // ended), gone, or its pid now held by another process. A signal that went out does not
    // say so: a kernel thread ignores SIGKILL. Never blocks.
    virtual bool hasEnded(std::int32_t pid, std::uint64_t startTime) = 0;
    virtual std::string errorText(int errorNumber) = 0;

    // Kills the process with administrator rights after asking the user to authenticate,
    // with the same start-time check as sendKill, made after authentication. `name` only
    // tells the user what is killed. Blocks until done; returns the exit status of the
    // privileged helper (0 killed and ended, 126 authentication dismissed), or absent when
    // it could not be started.
    virtual std::optional<int> runAdministratorKill(std::int32_t pid, std::uint64_t startTime,
                                                    const std::string& name) = 0;

    // Memory: gives the pages of memory the program freed back to the system (the
    // allocator keeps them otherwise, for later allocations).
    virtual void releaseFreeMemory() = 0;
};

}  // namespace zorvik::platform
