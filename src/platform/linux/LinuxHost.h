#pragma once

#include <memory>
#include <string>

#include "platform/Host.h"

namespace zorvik::platform {

// The programs of the administrator kill: pkexec at its system path (never looked up on
// PATH), and our helper that it runs with administrator rights.
struct AdministratorKillPrograms {
    std::string pkexec = "/usr/bin/pkexec";
    std::string helper = defaultKillHelper();

    // The helper of the running executable's own install (or build tree): see
    // killHelperOf; empty when the executable's path cannot be read.
    static std::string defaultKillHelper();
    // The helper that belongs with the executable at `executable` (an absolute path, as
    // /proc/self/exe gives it): in the libexec directory at the place the install gives it
    // from bin, lexically normal as the polkit action names it ("/usr/bin/zorvik" ->
    // "/usr/libexec/zorvik-kill-helper").
    static std::string killHelperOf(const std::string& executable);
};

// The Host on Linux: procfs, sysfs, statvfs, POSIX spawn and kill, pkexec, NVML.
// Every file, and every program run by runCommand, is looked up under `root` (normally
// "/"), so the readers can be pointed at a small fixture tree. The metric readers live in
// LinuxHostMetrics.cpp, the process operations in LinuxHostProcesses.cpp, the graphics cards
// in GraphicsCards.
class GraphicsCards;
class NvmlLibrary;

class LinuxHost final : public Host {
  public:
    // On the machine's own root, NVIDIA cards are read through the system's NVML; under
    // any other root only through the library given.
    explicit LinuxHost(std::string root = "/", AdministratorKillPrograms administratorKill = {});
    LinuxHost(std::string root, std::unique_ptr<NvmlLibrary> nvml,
              AdministratorKillPrograms administratorKill = {});
    ~LinuxHost() override;

    std::optional<std::vector<ProcessorTicks>> processorTicks() override;
    std::optional<std::vector<AcceleratorStatistics>> acceleratorStatistics() override;
    std::optional<MemoryPageCounts> memoryPageCounts() override;
    std::uint64_t pageSize() override;
    std::uint64_t physicalMemory() override;
    std::optional<VolumeCapacity> primaryVolumeCapacity() override;
    std::optional<VolumeCapacity> fallbackVolumeCapacity() override;
    std::optional<std::vector<BlockDeviceCounters>> blockDeviceCounters() override;
    std::uint64_t monotonicNanos() override;
    std::uint64_t bootTimeNanos() override;
    void sleepFor(std::chrono::nanoseconds duration) override;

    std::optional<std::vector<ProcessEntry>> processTable(bool withDiskBytes) override;
    std::optional<std::uint32_t> processOwner(std::int32_t pid) override;
    std::optional<std::uint64_t> residentBytes(std::int32_t pid) override;
    std::optional<std::string> executablePath(std::int32_t pid) override;
    std::optional<std::string> commandLine(std::int32_t pid) override;
    double tickToNanos() override;
    std::int32_t ownPid() override;
    std::uint32_t realUid() override;
    std::optional<CommandOutput> runCommand(
        const std::string& program, const std::vector<std::string>& arguments,
        const std::vector<std::pair<std::string, std::string>>& environmentOverrides,
        std::chrono::nanoseconds timeLimit) override;
    int sendKill(std::int32_t pid, std::uint64_t startTime) override;
    bool hasEnded(std::int32_t pid, std::uint64_t startTime) override;
    std::string errorText(int errorNumber) override;
    std::optional<int> runAdministratorKill(std::int32_t pid, std::uint64_t startTime,
                                            const std::string& name) override;
    void releaseFreeMemory() override;

    const std::string& root() const { return root_; }

  private:
    // Joins the root with an absolute path such as "/proc/stat".
    std::string at(const std::string& path) const;
    // A directory on the volume whose capacity is shown.
    std::string volumePath() const;
    // The open <root>/proc directory, opened on first use; -1 when it cannot be opened.
    // The process readers that use it run on one thread at a time (the scan queue).
    int procDirectory();

    std::string root_;
    AdministratorKillPrograms administratorKill_;
    std::unique_ptr<GraphicsCards> graphics_;  // keeps the readings Intel's figure needs
    int procFd_ = -1;  // open directory fd on <root>/proc, opened lazily by the process readers
};

}  // namespace zorvik::platform
