#pragma once

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/Host.h"

namespace zorvik::testing {

// A scripted Host: every operation returns what the test put in its field, and counts
// its calls. Fields may be changed between calls to script a sequence.
class FakeHost final : public platform::Host {
  public:
    using Env = std::vector<std::pair<std::string, std::string>>;

    std::optional<std::vector<platform::ProcessorTicks>> ticks =
        std::vector<platform::ProcessorTicks>{};
    std::optional<std::vector<platform::AcceleratorStatistics>> accelerators;
    std::optional<platform::MemoryPageCounts> pages = platform::MemoryPageCounts{};
    std::uint64_t pageBytes = 4096;
    std::uint64_t installed = 0;
    std::optional<platform::VolumeCapacity> primaryVolume;
    std::optional<platform::VolumeCapacity> fallbackVolume;
    std::optional<std::vector<platform::BlockDeviceCounters>> disks;
    std::atomic<std::uint64_t> clock{1'000'000'000};

    // The process table. Each entry's counters are stamped with the clock when they are
    // read (unless the test gave them a time), and reading each entry takes
    // `entryReadNanos` on `clock`: a slow table read spreads its entries over time.
    std::optional<std::vector<platform::ProcessEntry>> table =
        std::vector<platform::ProcessEntry>{};
    std::uint64_t entryReadNanos = 0;
    std::map<std::int32_t, std::string> paths;
    double nanosPerTick = 10'000'000.0;
    std::int32_t pid = 4242;
    std::uint32_t uid = 1000;

    // runCommand: the answer, what it was asked, and how long it takes on `clock`. A
    // command taking longer than its time limit is cut off there and gives nothing.
    std::optional<platform::CommandOutput> commandOutput;
    std::uint64_t commandNanos = 0;
    struct Command {
        std::string program;
        std::vector<std::string> arguments;
        Env environment;
        std::chrono::nanoseconds timeLimit{0};
    };
    std::vector<Command> commands;

    // Kills: errno per pid, what was signalled, and the start times the kills named. A
    // signalled process has ended unless its pid is among the survivors (a kernel thread
    // ignores SIGKILL).
    std::map<std::int32_t, int> killErrors;  // errno per pid; missing = success
    std::vector<std::int32_t> killed;
    std::vector<std::uint64_t> killedStartTimes;
    std::set<std::int32_t> survivors;
    std::optional<int> adminExitStatus = 0;
    struct AdminKill {
        std::int32_t pid;
        std::uint64_t startTime;
        std::string name;
        friend bool operator==(const AdminKill&, const AdminKill&) = default;
    };
    std::vector<AdminKill> adminKills;

    std::map<std::string, int> calls;

    std::optional<std::vector<platform::ProcessorTicks>> processorTicks() override {
        return count("processorTicks"), ticks;
    }
    std::optional<std::vector<platform::AcceleratorStatistics>> acceleratorStatistics() override {
        return count("acceleratorStatistics"), accelerators;
    }
    std::optional<platform::MemoryPageCounts> memoryPageCounts() override {
        return count("memoryPageCounts"), pages;
    }
    std::uint64_t pageSize() override { return pageBytes; }
    std::uint64_t physicalMemory() override { return count("physicalMemory"), installed; }
    std::optional<platform::VolumeCapacity> primaryVolumeCapacity() override {
        return count("primaryVolumeCapacity"), primaryVolume;
    }
    std::optional<platform::VolumeCapacity> fallbackVolumeCapacity() override {
        return count("fallbackVolumeCapacity"), fallbackVolume;
    }
    std::optional<std::vector<platform::BlockDeviceCounters>> blockDeviceCounters() override {
        return count("blockDeviceCounters"), disks;
    }
    std::uint64_t monotonicNanos() override { return clock; }
    std::uint64_t bootTimeNanos() override { return clock; }
    // Sleeping moves the clock; `onSleep` then runs (to change the scene meanwhile).
    void sleepFor(std::chrono::nanoseconds duration) override {
        count("sleepFor");
        clock += static_cast<std::uint64_t>(duration.count());
        if (onSleep) onSleep();
    }
    std::function<void()> onSleep;

    // Without the disk counters asked for, every entry's diskBytes reads as absent.
    std::optional<std::vector<platform::ProcessEntry>> processTable(bool withDiskBytes) override {
        count(withDiskBytes ? "processTable" : "processTableWithoutDisk");
        auto read = table;
        for (auto& entry : read ? *read : noEntries_) {
            clock += entryReadNanos;
            if (entry.usage && entry.usage->readAt == 0) entry.usage->readAt = clock;
            if (entry.usage && !withDiskBytes) entry.usage->diskBytes.reset();
        }
        return read;
    }
    // A process in the table belongs to `owners`' user, else to the real user.
    std::optional<std::uint32_t> processOwner(std::int32_t p) override {
        count("processOwner");
        if (auto it = owners.find(p); it != owners.end()) return it->second;
        for (const auto& entry : table ? *table : noEntries_)
            if (entry.pid == p) return uid;
        return std::nullopt;
    }
    std::map<std::int32_t, std::optional<std::uint32_t>> owners;
    // The exact size: `exactResident`'s, else the table's own figure.
    std::optional<std::uint64_t> residentBytes(std::int32_t p) override {
        count("residentBytes");
        if (auto it = exactResident.find(p); it != exactResident.end()) return it->second;
        for (const auto& entry : table ? *table : noEntries_)
            if (entry.pid == p && entry.usage) return entry.usage->footprint;
        return std::nullopt;
    }
    std::map<std::int32_t, std::uint64_t> exactResident;
    std::optional<std::string> executablePath(std::int32_t p) override {
        count("executablePath");
        std::lock_guard lock(mutex_);
        auto it = paths.find(p);
        if (it == paths.end()) return std::nullopt;
        return it->second;
    }
    // Command lines by pid; a pid not given has none that can be read.
    std::map<std::int32_t, std::string> commandLines;
    std::optional<std::string> commandLine(std::int32_t p) override {
        count("commandLine");
        std::lock_guard lock(mutex_);
        auto it = commandLines.find(p);
        if (it == commandLines.end()) return std::nullopt;
        return it->second;
    }
    double tickToNanos() override { return nanosPerTick; }
    std::int32_t ownPid() override { return pid; }
    std::uint32_t realUid() override { return uid; }

    std::optional<platform::CommandOutput> runCommand(const std::string& program,
                                                      const std::vector<std::string>& arguments,
                                                      const Env& environment,
                                                      std::chrono::nanoseconds limit) override {
        count("runCommand");
        const auto limitNanos = static_cast<std::uint64_t>(limit.count());
        clock += std::min(commandNanos, limitNanos);
        std::lock_guard lock(mutex_);
        commands.push_back({program, arguments, environment, limit});
        if (commandNanos > limitNanos) return std::nullopt;
        return commandOutput;
    }
    int sendKill(std::int32_t p, std::uint64_t startTime) override {
        count("sendKill");
        std::lock_guard lock(mutex_);
        if (auto it = killErrors.find(p); it != killErrors.end()) return it->second;
        killed.push_back(p);
        killedStartTimes.push_back(startTime);
        return 0;
    }
    bool hasEnded(std::int32_t p, std::uint64_t) override {
        count("hasEnded");
        std::lock_guard lock(mutex_);
        return std::find(killed.begin(), killed.end(), p) != killed.end() && !survivors.contains(p);
    }
    std::string errorText(int errorNumber) override {
        return errorNumber == ESRCH ? "No such process" : "error " + std::to_string(errorNumber);
    }
    std::optional<int> runAdministratorKill(std::int32_t p, std::uint64_t startTime,
                                            const std::string& name) override {
        count("runAdministratorKill");
        std::lock_guard lock(mutex_);
        adminKills.push_back({p, startTime, name});
        return adminExitStatus;
    }

    void releaseFreeMemory() override { count("releaseFreeMemory"); }

    int callCount(const std::string& name) {
        std::lock_guard lock(mutex_);
        return calls[name];
    }

  private:
    void count(const std::string& name) {
        std::lock_guard lock(mutex_);
        ++calls[name];
    }
    std::mutex mutex_;
    std::vector<platform::ProcessEntry> noEntries_;
};

// A process-table entry of an ordinary user process with readable counters.
inline platform::ProcessEntry tableEntry(std::int32_t pid, std::string comm,
                                         std::uint64_t footprint = 64ull << 20) {
    platform::ProcessEntry e;
    e.pid = pid;
    e.comm = std::move(comm);
    e.startTime = 50;  // half a second after boot, before anything the tests run
    e.usage = platform::ProcessUsage{10, footprint, 0};
    return e;
}

}  // namespace zorvik::testing
