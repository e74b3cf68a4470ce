#include "processes/ProcessScanner.h"

#include <string>

#include "processes/ProcessText.h"

namespace zorvik {

ProcessScanner::ProcessScanner(platform::Host& host)
    : host_(host), tickToNanos_(host.tickToNanos()) {}

PSSnapshot ProcessScanner::loadPSSnapshot(platform::Host& host) {
    const auto result = host.runCommand(std::string(psProgram), psArguments, {{"LC_ALL", "C"}});
    if (!result || result->exitStatus != 0) return {};
    return parsePSOutput(result->standardOutput);
}

const PSSnapshot& ProcessScanner::psSnapshot(std::uint64_t now) {
    static const PSSnapshot none;
    if (cachedPS_ && now - cachedPS_->timestamp < psRefreshInterval) return cachedPS_->entries;
    auto entries = loadPSSnapshot(host_);
    // A failed run is used for this scan only; an older snapshot stays in the cache.
    if (entries.empty()) return none;
    cachedPS_ = CachedPS{now, std::move(entries)};
    return cachedPS_->entries;
}

std::vector<ProcInfo> ProcessScanner::sample() {
    const auto table = host_.processTable();
    // The table carries every process's counters, so this is the moment they were read.
    // It is taken before ps runs: the time ps takes (every 15 s) must not stretch this
    // scan's interval and shrink the next one.
    const std::uint64_t now = host_.monotonicNanos();
    const auto& ps = psSnapshot(now);

    const std::uint64_t elapsed = previousTimestamp_ == 0 ? 0 : now - previousTimestamp_;
    previousTimestamp_ = now;
    // A clock that went backwards wraps to a huge gap and is treated as stale too.
    if (elapsed > historyLifetime) {
        previousCPUTicks_.clear();
        previousDiskBytes_.clear();
        seeded_ = false;
    }
    const bool canCompare = elapsed != 0 && seeded_;
    const double elapsedNanos = static_cast<double>(elapsed);

    const auto previousValue = [&](const History& history, std::int32_t pid,
                                   std::uint64_t startTime,
                                   std::uint64_t value) -> std::optional<std::uint64_t> {
        if (!canCompare) return std::nullopt;
        const auto it = history.find(pid);
        if (it == history.end() || it->second.startTime != startTime || it->second.value > value)
            return std::nullopt;
        return it->second.value;
    };

    History cpuTicks;
    History diskBytes;
    std::vector<ProcInfo> result;
    const std::int32_t ownPid = host_.ownPid();
    const std::uint32_t realUid = host_.realUid();
    if (table) {
        result.reserve(table->size());
        cpuTicks.reserve(table->size());
        diskBytes.reserve(table->size());
    }

    const std::vector<platform::ProcessEntry> noEntries;
    for (const auto& entry : table ? *table : noEntries) {
        if (entry.pid < 2 || entry.pid == ownPid) continue;

        ProcInfo info;
        info.pid = entry.pid;
        info.startTime = entry.startTime;
        if (const auto it = ps.find(entry.pid); it != ps.end()) {
            info.cpu = it->second.cpu;
            info.memory = it->second.rss;
            info.path = it->second.path;
        }

        if (const auto& usage = entry.usage) {
            if (const auto before =
                    previousValue(previousCPUTicks_, entry.pid, entry.startTime, usage->cpuTime)) {
                info.cpu = static_cast<double>(usage->cpuTime - *before) * tickToNanos_ /
                           elapsedNanos * 100.0;
            }
            cpuTicks[entry.pid] = {entry.startTime, usage->cpuTime};

            if (usage->footprint != 0) info.memory = usage->footprint;

            if (usage->diskBytes) {
                if (const auto before = previousValue(previousDiskBytes_, entry.pid,
                                                      entry.startTime, *usage->diskBytes)) {
                    info.diskPerSec = static_cast<double>(*usage->diskBytes - *before) /
                                      (elapsedNanos / 1'000'000'000.0);
                }
                diskBytes[entry.pid] = {entry.startTime, *usage->diskBytes};
            }
        }

        if (!info.path) {
            if (auto path = host_.executablePath(entry.pid)) {
                if (const auto onDisk = pathOnDisk(*path); !onDisk.empty())
                    info.path = repairedUTF8(onDisk);
            }
        }

        if (info.path && !info.path->empty()) {
            info.name = lastPathComponent(*info.path);
        } else {
            info.name = repairedUTF8(entry.comm);
        }
        if (info.name.empty()) info.name = "PID " + std::to_string(entry.pid);

        info.isSystem = entry.uid != realUid;
        if (!(info.cpu >= 0)) info.cpu = 0;  // also turns NaN into 0
        result.push_back(std::move(info));
    }

    previousCPUTicks_ = std::move(cpuTicks);
    previousDiskBytes_ = std::move(diskBytes);
    seeded_ = true;
    return result;
}

}  // namespace zorvik
