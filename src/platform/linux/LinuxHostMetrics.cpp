// The metric readers of LinuxHost: processor ticks, memory, volumes, disks, accelerators
// and the monotonic clock. Small procfs and sysfs files are read with plain open/read into
// stack buffers: these run on every one-second tick.

#include <fcntl.h>
#include <linux/magic.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <utility>

#include "platform/linux/GraphicsCards.h"
#include "platform/linux/LinuxHost.h"
#include "platform/linux/SysFiles.h"

namespace zorvik::platform {

namespace {

using namespace files;

constexpr std::uint64_t sectorBytes = 512;

// Calls `onLine` for every line of the file at `path` (without its newline, the last one
// also when it has none). `onLine` returns false to stop early. A line longer than the
// buffer is passed as an empty view with `overlong` set. Returns false when the file could
// not be opened or read.
template <std::size_t BufferSize = 8192, typename OnLine>
bool forEachLine(const std::string& path, OnLine&& onLine) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::array<char, BufferSize> buffer;
    std::size_t filled = 0;
    bool skipping = false;  // inside a line that did not fit
    bool ok = true;
    bool stop = false;
    while (!stop) {
        const ssize_t n = ::read(fd, buffer.data() + filled, buffer.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        const bool atEnd = n == 0;
        filled += static_cast<std::size_t>(n);
        std::size_t start = 0;
        for (;;) {
            const char* begin = buffer.data() + start;
            const void* newline = std::memchr(begin, '\n', filled - start);
            if (!newline) break;
            const std::size_t length = static_cast<const char*>(newline) - begin;
            if (skipping) {
                skipping = false;
            } else if (!onLine(std::string_view(begin, length), false)) {
                stop = true;
                break;
            }
            start += length + 1;
        }
        if (stop) break;
        if (atEnd) {
            if (filled > start && !skipping)
                onLine(std::string_view(buffer.data() + start, filled - start), false);
            break;
        }
        if (start == 0 && filled == buffer.size()) {
            // No newline in a full buffer: the line is longer than we handle.
            if (!skipping && !onLine(std::string_view(), true)) break;
            skipping = true;
            filled = 0;
            continue;
        }
        std::memmove(buffer.data(), buffer.data() + start, filled - start);
        filled -= start;
    }
    ::close(fd);
    return ok;
}

// The space of a file system as `df` counts it: used = size - free blocks, available =
// what an unprivileged user may still write. Blocks reserved for the administrator are
// neither, so total = used + available and used / total is `df`'s Use%.
VolumeCapacity spaceOf(std::uint64_t blocks, std::uint64_t freeBlocks,
                       std::uint64_t availableBlocks, std::uint64_t unit) {
    const std::uint64_t used = blocks > freeBlocks ? blocks - freeBlocks : 0;
    return VolumeCapacity{(used + availableBlocks) * unit, availableBlocks * unit};
}

// The meminfo fields the memory figures are made of, in bytes.
struct MemInfo {
    std::optional<std::uint64_t> total;
    std::optional<std::uint64_t> available;
    std::uint64_t wired = 0;  // Unevictable + SUnreclaim + KernelStack + PageTables + ...
    std::uint64_t zswap = 0;
    bool malformed = false;
};

std::optional<MemInfo> readMemInfo(const std::string& path, bool wantDetail) {
    MemInfo info;
    const bool read = forEachLine(path, [&](std::string_view line, bool overlong) {
        if (overlong) return true;  // not a line we use
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) return true;
        const auto key = line.substr(0, colon);
        std::uint64_t* target = nullptr;
        std::uint64_t scratch = 0;
        bool isWired = false;
        // A repeated line (never written by the kernel) does not override the first, so every
        // read of the same file agrees on the installed memory.
        if (key == "MemTotal") {
            if (info.total) return true;
            target = &info.total.emplace();
        } else if (!wantDetail) {
            return true;
        } else if (key == "MemAvailable") {
            if (info.available) return true;
            target = &info.available.emplace();
        } else if (key == "Zswap") {
            target = &info.zswap;
        } else if (key == "Unevictable" || key == "SUnreclaim" || key == "KernelStack" ||
                   key == "PageTables" || key == "SecPageTables" || key == "Percpu") {
            target = &scratch;
            isWired = true;
        } else {
            return true;
        }
        auto rest = line.substr(colon + 1);
        const auto kib = parseCount(nextField(rest));
        const auto unit = nextField(rest);
        if (!kib || unit != "kB" || !nextField(rest).empty() || *kib > (UINT64_MAX >> 10)) {
            info.malformed = true;
            return false;
        }
        *target = *kib << 10;
        if (isWired) info.wired += scratch;
        return wantDetail || key != "MemTotal";
    });
    if (!read || info.malformed) return std::nullopt;
    return info;
}

// Whether a /sys/block entry leads under /devices/virtual. The entry is normally a symlink
// into /sys/devices; a plain directory (a tree built by hand) is judged by its own path.
bool isVirtualBlockDevice(const std::string& blockDir, const std::string& name) {
    std::array<char, 512> target;
    const std::string entry = blockDir + "/" + name;
    const ssize_t n = ::readlink(entry.c_str(), target.data(), target.size());
    std::string_view path = entry;
    if (n > 0) path = std::string_view(target.data(), static_cast<std::size_t>(n));
    return path.find("/devices/virtual/") != std::string_view::npos ||
           startsWith(path, "devices/virtual/");
}

}  // namespace

// ---- Processors --------------------------------------------------------------------

std::optional<std::vector<ProcessorTicks>> LinuxHost::processorTicks() {
    std::vector<std::pair<std::uint64_t, ProcessorTicks>> indexed;
    bool malformed = false;
    const bool read = forEachLine(at("/proc/stat"), [&](std::string_view line, bool overlong) {
        if (overlong || !startsWith(line, "cpu")) return false;  // the cpu lines come first
        auto rest = line;
        const auto label = nextField(rest);
        if (label == "cpu") return true;  // the aggregate line
        const auto index = parseCount(label.substr(3));
        // user nice system idle [iowait irq softirq steal guest guest_nice]; older kernels
        // list fewer columns, the first four are always there.
        std::array<std::uint64_t, 8> v{};
        std::size_t count = 0;
        for (std::string_view field = nextField(rest); !field.empty(); field = nextField(rest)) {
            const auto value = parseCount(field);
            if (!value) {
                malformed = true;
                return false;
            }
            if (count < v.size()) v[count] = *value;
            ++count;
        }
        if (!index || count < 4) {
            malformed = true;
            return false;
        }
        // Guest time is already part of user and nice. Each counter is kept modulo 2^32.
        ProcessorTicks ticks;
        ticks.user = static_cast<std::uint32_t>(v[0]);
        ticks.nice = static_cast<std::uint32_t>(v[1]);
        ticks.system = static_cast<std::uint32_t>(v[2] + v[5] + v[6] + v[7]);
        ticks.idle = static_cast<std::uint32_t>(v[3] + v[4]);
        indexed.emplace_back(*index, ticks);
        return true;
    });
    if (!read || malformed || indexed.empty()) return std::nullopt;

    // Processor order by label. Offline processors are not listed and leave no hole: the
    // list then changes length, and the sampler starts afresh instead of taking a returning
    // processor's whole history for one interval.
    std::sort(indexed.begin(), indexed.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<ProcessorTicks> result;
    result.reserve(indexed.size());
    for (std::size_t i = 0; i < indexed.size(); ++i) {
        if (i > 0 && indexed[i].first == indexed[i - 1].first) return std::nullopt;  // duplicate
        result.push_back(indexed[i].second);
    }
    return result;
}

// ---- Memory ------------------------------------------------------------------------

std::optional<MemoryPageCounts> LinuxHost::memoryPageCounts() {
    const auto info = readMemInfo(at("/proc/meminfo"), true);
    if (!info || !info->total || !info->available) return std::nullopt;

    // Compressed memory held by zram devices: the second column of mm_stat, in bytes.
    std::uint64_t compressed = info->zswap;
    if (const auto names = directoryEntries(at("/sys/block"))) {
        for (const auto& name : *names) {
            if (!startsWith(name, "zram")) continue;
            std::array<char, 512> buffer;
            const auto text = readSmall(at("/sys/block/" + name + "/mm_stat"), buffer);
            if (!text) continue;
            auto rest = *text;
            nextField(rest);  // orig_data_size
            if (const auto bytes = parseCount(trim(nextField(rest)))) compressed += *bytes;
        }
    }

    // In use is what `free` calls used: installed minus available. Wired and compressed are
    // carved out of it, so the three always add up to it.
    const std::uint64_t used =
        *info->total > *info->available ? *info->total - *info->available : 0;
    const std::uint64_t wired = std::min(info->wired, used);
    compressed = std::min(compressed, used - wired);
    const std::uint64_t active = used - wired - compressed;

    const std::uint64_t page = pageSize();
    return MemoryPageCounts{active / page, wired / page, compressed / page};
}

std::uint64_t LinuxHost::pageSize() {
    const long size = ::sysconf(_SC_PAGESIZE);
    return size > 0 ? static_cast<std::uint64_t>(size) : 4096;
}

std::uint64_t LinuxHost::physicalMemory() {
    const auto info = readMemInfo(at("/proc/meminfo"), false);
    return info && info->total ? *info->total : 0;
}

// ---- Volumes -----------------------------------------------------------------------

// The volume shown is the root's file system; only where the root is a tmpfs or an
// overlay (sandboxes, live systems), which says nothing about the disk, is it the home
// directory's. The primary source and the fallback both read this one volume.
std::string LinuxHost::volumePath() const {
    const std::string root = at("/");
    struct statfs fs {};
    if (::statfs(root.c_str(), &fs) != 0) return root;
    const auto type = static_cast<unsigned long>(fs.f_type);
    if (type != TMPFS_MAGIC && type != OVERLAYFS_SUPER_MAGIC) return root;
    if (const char* env = std::getenv("HOME"); env && env[0] == '/') return env;
    std::array<char, 4096> buffer;
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return found->pw_dir;
    }
    return root;
}

std::optional<VolumeCapacity> LinuxHost::primaryVolumeCapacity() {
    struct statvfs fs {};
    if (::statvfs(volumePath().c_str(), &fs) != 0) return std::nullopt;
    return spaceOf(fs.f_blocks, fs.f_bfree, fs.f_bavail, fs.f_frsize ? fs.f_frsize : fs.f_bsize);
}

std::optional<VolumeCapacity> LinuxHost::fallbackVolumeCapacity() {
    // The kernel's own record of the same file system: when the primary read says nothing
    // is available, this one still gives the size, so a full volume reads 100 %.
    struct statfs fs {};
    if (::statfs(volumePath().c_str(), &fs) != 0) return std::nullopt;
    const auto unit = static_cast<std::uint64_t>(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    return spaceOf(fs.f_blocks, fs.f_bfree, fs.f_bavail, unit);
}

// ---- Disks -------------------------------------------------------------------------

std::optional<std::vector<BlockDeviceCounters>> LinuxHost::blockDeviceCounters() {
    // Whole physical disks: listed in /sys/block with a device behind them that is not
    // virtual (this leaves out loop, zram, dm, md and nbd; partitions are not listed there).
    const std::string blockDir = at("/sys/block");
    const auto names = directoryEntries(blockDir);
    if (!names) return std::nullopt;  // without the list no counter can be trusted
    std::vector<std::string> disks;
    for (const auto& name : *names) {
        struct stat st {};
        if (::stat((blockDir + "/" + name + "/device").c_str(), &st) != 0) continue;
        if (isVirtualBlockDevice(blockDir, name)) continue;
        disks.push_back(name);
    }

    std::vector<BlockDeviceCounters> result;
    const bool read = forEachLine(at("/proc/diskstats"), [&](std::string_view line, bool overlong) {
        if (overlong) return true;
        // major minor name reads merged sectorsRead ms writes merged sectorsWritten ...
        auto rest = line;
        std::array<std::string_view, 10> fields;
        for (auto& field : fields) field = nextField(rest);
        if (fields[9].empty()) return true;  // too short: skipped
        const auto name = fields[2];
        if (std::find(disks.begin(), disks.end(), name) == disks.end()) return true;
        const auto sectorsRead = parseCount(fields[5]);
        const auto sectorsWritten = parseCount(fields[9]);
        if (!parseCount(fields[0]) || !parseCount(fields[1]) || !sectorsRead || !sectorsWritten ||
            *sectorsRead > UINT64_MAX / sectorBytes || *sectorsWritten > UINT64_MAX / sectorBytes) {
            return true;
        }
        result.push_back(
            {std::string(name), *sectorsRead * sectorBytes, *sectorsWritten * sectorBytes});
        return true;
    });
    if (!read) return std::nullopt;
    return result;
}

std::uint64_t LinuxHost::monotonicNanos() {
    return clockNanos(CLOCK_MONOTONIC);
}

// ---- Accelerators ------------------------------------------------------------------

std::optional<std::vector<AcceleratorStatistics>> LinuxHost::acceleratorStatistics() {
    return graphics_->read(monotonicNanos());
}

}  // namespace zorvik::platform
