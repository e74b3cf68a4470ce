#include "processes/ProcessScanner.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "processes/ProcessName.h"
#include "processes/ProcessText.h"

namespace zorvik {

namespace {

constexpr double nanosPerSecond = 1'000'000'000.0;

}  // namespace

ProcessScanner::ProcessScanner(platform::Host& host, std::string program)
    : host_(host), psProgram_(std::move(program)), tickToNanos_(host.tickToNanos()) {}

PSSnapshot ProcessScanner::loadPSSnapshot(platform::Host& host, const std::string& program) {
    const auto result = host.runCommand(program, psArguments, {{"LC_ALL", "C"}}, psTimeLimit);
    if (!result || result->exitStatus != 0) return {};
    return parsePSOutput(result->standardOutput);
}

bool ProcessScanner::psCachedFor(std::uint64_t time) const {
    return cachedPS_ && time - cachedPS_->timestamp < psRefreshInterval;
}

bool ProcessScanner::psDueAt(std::uint64_t time) const {
    if (psCachedFor(time)) return false;
    return !psCutOffAt_ || time - *psCutOffAt_ >= psRefreshInterval;
}

const ProcessScanner::CachedPS* ProcessScanner::psSnapshot() {
    const std::uint64_t now = host_.bootTimeNanos();
    if (psCachedFor(now)) return &*cachedPS_;
    if (!psDueAt(now)) return nullptr;
    return runPS();
}

const ProcessScanner::CachedPS* ProcessScanner::runPS() {
    const std::uint64_t now = host_.bootTimeNanos();
    auto entries = loadPSSnapshot(host_, psProgram_);
    // A failed run is used for this scan only; an older snapshot stays in the cache.
    if (entries.empty()) {
        const auto spent = std::chrono::nanoseconds(host_.bootTimeNanos() - now);
        if (spent >= psTimeLimit) psCutOffAt_ = now;
        return nullptr;
    }
    cachedPS_ = CachedPS{now, std::move(entries)};
    return &*cachedPS_;
}

ProcessScanner::Naming ProcessScanner::nameOf(const platform::ProcessEntry& entry) {
    Naming naming{entry.comm, {}, std::nullopt};
    // A kernel thread has neither an executable nor a command line to read.
    const auto link = entry.kernelThread ? std::nullopt : host_.executablePath(entry.pid);
    const std::string_view onDisk = link ? pathOnDisk(*link) : std::string_view();
    if (!onDisk.empty()) naming.path = repairedUTF8(onDisk);
    // The command line is needed only where the executable gives no name.
    const bool named = link && !onDisk.empty();
    const auto commandLine =
        named || entry.kernelThread ? std::nullopt : host_.commandLine(entry.pid);
    naming.name = processName(
        entry.pid, entry.comm, link ? std::optional<std::string_view>(*link) : std::nullopt,
        commandLine ? std::optional<std::string_view>(*commandLine) : std::nullopt);
    return naming;
}

bool ProcessScanner::followsRecentRead(std::uint64_t now) const {
    // A clock going backwards counts as a long pause.
    return previousReadEnd_ != 0 && now >= previousReadEnd_ &&
           now - previousReadEnd_ <= historyLifetime;
}

std::vector<ProcInfo> ProcessScanner::sample(SortMode mode) {
    const bool withDisk = mode == SortMode::disk;
    if (followsRecentRead(host_.bootTimeNanos()) && (previousReadHadDisk_ || !withDisk))
        return scan(true, std::nullopt, withDisk);
    scan(false, nullptr, withDisk);
    // ps, when it is due, runs in the pause between the two reads.
    const std::uint64_t baselineRead = host_.bootTimeNanos();
    const CachedPS* ps = psSnapshot();
    const std::uint64_t spent = host_.bootTimeNanos() - baselineRead;
    const auto pause = static_cast<std::uint64_t>(baselineInterval.count());
    if (spent < pause) host_.sleepFor(std::chrono::nanoseconds(pause - spent));
    return scan(true, ps, withDisk);
}

void ProcessScanner::completeListedRow(ProcInfo& row) {
    // Nothing resident (a kernel thread) leaves ps's figure, as in the table read.
    if (const auto bytes = host_.residentBytes(row.pid); bytes && *bytes != 0) row.memory = *bytes;
    if (const auto owner = host_.processOwner(row.pid)) {
        row.isSystem = *owner != host_.realUid();
        const auto record = history_.find(row.pid);
        if (record != history_.end() && record->second.startTime == row.startTime)
            record->second.owner = owner;
    }
}

std::optional<std::chrono::nanoseconds> ProcessScanner::psDueIn(
    std::chrono::nanoseconds horizon) const {
    const std::uint64_t now = host_.bootTimeNanos();
    std::uint64_t due = now;
    if (cachedPS_) due = std::max(due, cachedPS_->timestamp + psRefreshInterval);
    if (psCutOffAt_) due = std::max(due, *psCutOffAt_ + psRefreshInterval);
    const std::uint64_t wait = due - now;
    if (wait > static_cast<std::uint64_t>(std::max<std::int64_t>(horizon.count(), 0)))
        return std::nullopt;
    return std::chrono::nanoseconds(wait);
}

void ProcessScanner::refreshPSAhead(std::chrono::nanoseconds nextScan) {
    const std::uint64_t now = host_.bootTimeNanos();
    if (psDueAt(now + static_cast<std::uint64_t>(nextScan.count()))) runPS();
}

std::vector<ProcInfo> ProcessScanner::scan(bool buildList, std::optional<const CachedPS*> givenPS,
                                           bool withDiskBytes) {
    const std::uint64_t readStart = host_.bootTimeNanos();
    const auto table = host_.processTable(withDiskBytes);
    const std::uint64_t readEnd = host_.bootTimeNanos();

    // Counters from before a long pause say nothing about now.
    const bool recent = followsRecentRead(readStart);
    if (!recent) history_.clear();

    // Start times count whole clock ticks, rounded down. A process started in a tick at or
    // after the one in which the previous read began is new since that read; one started in a
    // tick before the one in which ps started certainly ran when ps did.
    const auto toTick = [this](std::uint64_t nanos) {
        return tickToNanos_ > 0
                   ? static_cast<std::uint64_t>(static_cast<double>(nanos) / tickToNanos_)
                   : 0;
    };
    constexpr auto never = std::numeric_limits<std::uint64_t>::max();
    const std::uint64_t newSinceTick = recent ? toTick(previousReadStart_) : never;
    // ps, when it is due and was not run before, runs after the read: its time is no part of
    // any process's interval.
    const CachedPS* ps = givenPS ? *givenPS : buildList ? psSnapshot() : nullptr;
    const std::uint64_t psTick = ps ? toTick(ps->timestamp) : 0;

    // Children that were reaped since the previous read: the kernel adds their lifetime
    // bytes to their parent's counter. What the child had when last read was already shown
    // as its own, so it is deducted from the parent's increase.
    std::unordered_map<std::int32_t, std::uint64_t> current;
    std::unordered_map<std::int32_t, std::uint64_t> reapedBytes;
    if (table) {
        current.reserve(table->size());
        for (const auto& entry : *table) current.emplace(entry.pid, entry.startTime);
    }
    for (const auto& [pid, record] : history_) {
        const auto it = current.find(pid);
        const bool gone = it == current.end() || it->second != record.startTime;
        if (gone && record.diskBytes) reapedBytes[record.parentPid] += *record.diskBytes;
    }

    History next;
    std::vector<ProcInfo> result;
    const std::int32_t ownPid = host_.ownPid();
    const std::uint32_t realUid = host_.realUid();
    if (table) {
        next.reserve(table->size());
        if (buildList) result.reserve(table->size());
    }

    const std::vector<platform::ProcessEntry> noEntries;
    for (const auto& entry : table ? *table : noEntries) {
        if (entry.pid < 2 || entry.pid == ownPid) continue;

        ProcInfo info;
        info.pid = entry.pid;
        info.startTime = entry.startTime;
        // A ps row belongs to whoever held the pid when ps ran: not to a later process.
        if (ps && entry.startTime < psTick) {
            if (const auto it = ps->entries.find(entry.pid); it != ps->entries.end()) {
                info.cpu = it->second.cpu;
                info.memory = it->second.rss;
                info.path = it->second.path;
            }
        }

        // The owner is read once in a process's life (and again while it is listed).
        const auto before = history_.find(entry.pid);
        const bool known = before != history_.end() && before->second.startTime == entry.startTime;
        std::optional<std::uint32_t> owner = known ? before->second.owner : std::nullopt;
        if (buildList && !owner) {
            owner = host_.processOwner(entry.pid);
            if (!owner) continue;  // gone since the table was read
        }
        // So is its name, unless it ran another program since.
        std::optional<Naming> naming;
        if (known && before->second.naming && before->second.naming->comm == entry.comm)
            naming = std::move(before->second.naming);
        if (buildList && !naming) naming = nameOf(entry);

        if (const auto& usage = entry.usage) {
            Record record{entry.startTime, entry.parentPid,
                          usage->cpuTime,  usage->diskBytes,
                          usage->readAt,   0,
                          owner,           std::nullopt};
            const bool seen = known && usage->readAt > before->second.readAt;
            const double startNanos = static_cast<double>(entry.startTime) * tickToNanos_;
            if (seen) {
                const auto& previous = before->second;
                const double seconds =
                    static_cast<double>(usage->readAt - previous.readAt) / nanosPerSecond;
                if (usage->cpuTime >= previous.cpuTime) {
                    info.cpu = static_cast<double>(usage->cpuTime - previous.cpuTime) *
                               tickToNanos_ / nanosPerSecond / seconds * 100.0;
                }
                if (usage->diskBytes && previous.diskBytes &&
                    *usage->diskBytes >= *previous.diskBytes) {
                    std::uint64_t increase = *usage->diskBytes - *previous.diskBytes;
                    const auto reaped = reapedBytes.find(entry.pid);
                    const std::uint64_t newlyReaped =
                        reaped == reapedBytes.end() ? 0 : reaped->second;
                    const std::uint64_t owed = previous.pendingReapedBytes + newlyReaped;
                    const std::uint64_t deducted = std::min(increase, owed);
                    increase -= deducted;
                    // A child reaped after this process was read shows up in its counter
                    // only at the next read: what is still owed of it waits one read.
                    record.pendingReapedBytes = std::min(newlyReaped, owed - deducted);
                    info.diskPerSec = static_cast<double>(increase) / seconds;
                }
            } else if (entry.startTime >= newSinceTick && usage->readAt > startNanos) {
                // Started since the previous read: its whole life is recent.
                const double age =
                    (static_cast<double>(usage->readAt) - startNanos) / nanosPerSecond;
                info.cpu = static_cast<double>(usage->cpuTime) * tickToNanos_ / nanosPerSecond /
                           age * 100.0;
                if (usage->diskBytes)
                    info.diskPerSec = static_cast<double>(*usage->diskBytes) / age;
            }
            if (usage->footprint != 0) info.memory = usage->footprint;
            if (!buildList) {
                record.naming = std::move(naming);  // kept for the listing that follows
                next[entry.pid] = std::move(record);
                continue;
            }
            // The kernel's path and name win over ps's text, which escapes what it cannot
            // print; ps's path stands only where the kernel gives none.
            if (naming->path) info.path = naming->path;
            info.name = naming->name;
            record.naming = std::move(naming);
            next[entry.pid] = std::move(record);
        } else {
            if (!buildList) continue;
            if (naming->path) info.path = naming->path;
            info.name = naming->name;
        }
        // A kernel thread has no memory of its own to show (ps gives it 0).
        if (entry.kernelThread) info.memory = std::nullopt;

        info.isSystem = *owner != realUid;
        if (!(info.cpu >= 0)) info.cpu = 0;  // also turns NaN into 0
        result.push_back(std::move(info));
    }

    history_ = std::move(next);
    // An unreadable table leaves nothing to compare with: the next scan starts afresh.
    previousReadStart_ = table ? readStart : 0;
    previousReadEnd_ = table ? readEnd : 0;
    previousReadHadDisk_ = withDiskBytes;
    return result;
}

}  // namespace zorvik
