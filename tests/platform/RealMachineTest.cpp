// The metric readers on the running machine, checked against the system's own tools and
// files read independently here. Figures move between two reads, and a busy machine moves
// them a lot: each comparison takes the tool's figure between two of ours (or ours between
// two of the tool's), so that both describe the same moments; sources this machine does not
// have are skipped.

#include <fcntl.h>
#include <spawn.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/linux/LinuxHost.h"
#include "sampling/CPUSampler.h"
#include "sampling/DiskIOSampler.h"
#include "sampling/GPUSampler.h"
#include "sampling/MemorySampler.h"
#include "sampling/VolumeSampler.h"
#include "store/ManualRunLoop.h"
#include "store/MonitorStore.h"

extern char** environ;

namespace zorvik {
namespace {

constexpr double mib = 1024.0 * 1024.0;

// Runs a tool with an argument vector and the C locale; its standard output, or nothing
// when it could not be run or failed.
std::optional<std::string> runTool(std::vector<std::string> arguments) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> environment = {"LC_ALL=C", "PATH=/usr/sbin:/usr/bin:/sbin:/bin"};
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = -1;
    const int spawned =
        ::posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeFds[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[4096];
        for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
            output.append(buffer, n);
    }
    ::close(pipeFds[0]);
    if (spawned != 0) return std::nullopt;
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
    return output;
}

// The whitespace-separated fields of the first line starting with `label`.
std::vector<std::string> fieldsOfLine(const std::string& text, const std::string& label) {
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(label, 0) != 0) continue;
        std::istringstream words(line);
        std::vector<std::string> fields;
        for (std::string word; words >> word;) fields.push_back(word);
        return fields;
    }
    return {};
}

// Whether `value` lies between `a` and `b` (in either order), give or take `slack`.
bool between(double value, double a, double b, double slack) {
    return value >= std::min(a, b) - slack && value <= std::max(a, b) + slack;
}

TEST(RealMachine, MemoryAgreesWithFree) {
    // free's figure is taken between two of the sampler's. Memory in use moves both ways on
    // a busy machine, so one look may catch it going up and down in between: of several
    // looks, one must find free's figure inside the sampler's two.
    platform::LinuxHost host;
    MemorySampler sampler(host);
    std::string seen;
    bool agreed = false;
    for (int look = 0; look < 20 && !agreed; ++look) {
        const auto before = sampler.sample();
        const auto output = runTool({"free", "-b"});
        const auto after = sampler.sample();
        ASSERT_TRUE(output) << "free (package procps) gave no output";
        // Mem: total used free shared buff/cache available
        const auto fields = fieldsOfLine(*output, "Mem:");
        ASSERT_GE(fields.size(), 7u) << *output;
        const double total = std::stod(fields[1]);
        const double available = std::stod(fields[6]);
        ASSERT_EQ(static_cast<double>(before.total), total);
        ASSERT_GT(before.used, 0u);
        agreed = between(total - available, static_cast<double>(before.used),
                         static_cast<double>(after.used), 1 * mib);
        seen += " " + std::to_string(before.used) + " < " + fields[1] + " - " + fields[6] + " < " +
                std::to_string(after.used) + ";";
    }
    EXPECT_TRUE(agreed) << "free's used memory never between the sampler's:" << seen;
}

// `df`'s figures for the file system holding `path`, in bytes and percent.
struct DfLine {
    double used = 0;
    double available = 0;
    double usePercent = 0;
};

std::optional<DfLine> dfOf(const std::string& path) {
    const auto output = runTool({"df", "-B1", "--output=used,avail,pcent", path});
    if (!output) return std::nullopt;
    std::istringstream lines(*output);
    std::string header;
    std::getline(lines, header);
    DfLine line;
    std::string percent;
    if (!(lines >> line.used >> line.available >> percent) || percent.empty()) return std::nullopt;
    line.usePercent = std::stod(percent.substr(0, percent.find('%')));
    return line;
}

// The volume figures the store publishes after its first tick on `host`.
struct Published {
    double percent = 0;
    std::uint64_t free = 0;
    std::uint64_t total = 0;
};

Published volumeFiguresOf(platform::Host& host) {
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    store->start();
    return {store->ssdPercent().value_or(-1), store->ssdFree(), store->ssdTotal()};
}

TEST(RealMachine, VolumeAgreesWithDf) {
    platform::LinuxHost host;
    const auto shown = volumeFiguresOf(host);
    ASSERT_GT(shown.total, 0u);

    // Where / is a tmpfs or overlay the home directory's file system is the one shown.
    std::string measured = "/";
    struct statfs fs {};
    if (::statfs("/", &fs) == 0 && (fs.f_type == 0x01021994 || fs.f_type == 0x794c7630)) {
        const char* home = std::getenv("HOME");
        if (!home) {
            GTEST_SKIP() << "/ is a tmpfs or overlay and HOME is unset";
        }
        measured = home;
    }
    // df's figures between two of the store's: others write to the volume meanwhile. The
    // store's percentage is exact, df's rounded up to a whole one. Of several looks, one
    // must find df's figures inside the store's two.
    std::string seen;
    bool agreed = false;
    auto before = shown;
    for (int look = 0; look < 20 && !agreed; ++look) {
        const auto df = dfOf(measured);
        const auto after = volumeFiguresOf(host);
        ASSERT_TRUE(df) << "df (package coreutils) gave no figures";
        agreed = between(df->usePercent, before.percent, after.percent, 1.0) &&
                 between(df->available, static_cast<double>(before.free),
                         static_cast<double>(after.free), 1 * mib) &&
                 between(df->used + df->available, static_cast<double>(before.total),
                         static_cast<double>(after.total), 1 * mib);
        seen += " " + std::to_string(before.free) + " < " + std::to_string(df->available) + " < " +
                std::to_string(after.free) + ";";
        before = after;
    }
    EXPECT_TRUE(agreed) << "df's available space never between the store's:" << seen;
}

// A small ext4 image mounted through a loop device for the life of the object; `mounted`
// is false where this machine or user cannot do that.
class LoopVolume final {
  public:
    explicit LoopVolume(const std::string& directory)
        : image_(directory + "/volume.img"), mountPoint_(directory + "/mnt") {
        if (::geteuid() != 0) return;
        std::filesystem::create_directory(mountPoint_);
        std::ofstream(image_).close();
        std::filesystem::resize_file(image_, 8 * 1024 * 1024);  // sparse 8 MiB
        // A fifth of the blocks reserved for the administrator.
        if (!runTool({"mkfs.ext4", "-q", "-F", "-m", "20", image_})) return;
        mounted = runTool({"mount", "-o", "loop", image_, mountPoint_}).has_value();
    }
    ~LoopVolume() {
        if (mounted) runTool({"umount", mountPoint_});
    }
    LoopVolume(const LoopVolume&) = delete;
    LoopVolume& operator=(const LoopVolume&) = delete;

    const std::string& mountPoint() const { return mountPoint_; }
    bool mounted = false;

  private:
    std::string image_;
    std::string mountPoint_;
};

TEST(RealMachine, AFullVolumeReadsOneHundredPercent) {
    char pattern[] = "/tmp/zorvik-volume-XXXXXX";
    ASSERT_TRUE(::mkdtemp(pattern));
    const std::string directory = pattern;
    {
        LoopVolume volume(directory);
        if (!volume.mounted) {
            std::filesystem::remove_all(directory);
            GTEST_SKIP() << "cannot loop-mount an ext4 image here (needs root and a loop device)";
        }
        // Fill it to the last block, then give a little back: the freed blocks are within
        // the reserve, so the volume stays full for everyone but the administrator.
        const std::string fill = volume.mountPoint() + "/fill";
        const int fd = ::open(fill.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<char> block(64 * 1024, 'x');
        off_t written = 0;
        for (ssize_t n; (n = ::write(fd, block.data(), block.size())) > 0;) written += n;
        ASSERT_EQ(errno, ENOSPC);
        ASSERT_EQ(::fsync(fd), 0);
        ASSERT_EQ(::ftruncate(fd, written - 256 * 1024), 0);
        ::close(fd);
        ::sync();
        struct statvfs fs {};
        ASSERT_EQ(::statvfs(volume.mountPoint().c_str(), &fs), 0);
        ASSERT_GT(fs.f_bfree, 0u);  // free blocks, none of them available
        ASSERT_EQ(fs.f_bavail, 0u);

        platform::LinuxHost host(volume.mountPoint());
        const auto shown = volumeFiguresOf(host);
        EXPECT_GT(shown.total, 0u);
        EXPECT_EQ(shown.free, 0u);
        EXPECT_EQ(shown.percent, 100.0);
        if (const auto df = dfOf(volume.mountPoint())) {
            EXPECT_EQ(df->usePercent, 100.0);
        }
    }
    std::filesystem::remove_all(directory);
}

// Busy and all ticks over every processor, from /proc/stat read here by hand.
struct TickTotals {
    double busy = 0;
    double all = 0;
    int processors = 0;
};

TickTotals readTickTotals() {
    std::ifstream stat("/proc/stat");
    TickTotals totals;
    for (std::string line; std::getline(stat, line);) {
        if (line.rfind("cpu", 0) != 0) break;
        if (line.rfind("cpu ", 0) == 0) continue;
        std::istringstream words(line);
        std::string label;
        double user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0,
               steal = 0;
        words >> label >> user >> nice >> system >> idle >> iowait >> irq >> softirq >> steal;
        const double busy = user + nice + system + irq + softirq + steal;
        totals.busy += busy;
        totals.all += busy + idle + iowait;
        ++totals.processors;
    }
    return totals;
}

TEST(RealMachine, CpuBusyShareUnderALoadAgreesWithTheKernelCounters) {
    platform::LinuxHost host;
    CPUSampler sampler(host);
    // The counters read here just before and just after each of the sampler's reads: what
    // the sampler read lies between them.
    const auto beforeSeed = readTickTotals();
    const auto seed = sampler.sample();
    const auto afterSeed = readTickTotals();
    ASSERT_EQ(static_cast<long>(seed.cores.size()), ::sysconf(_SC_NPROCESSORS_ONLN));
    ASSERT_EQ(static_cast<int>(seed.cores.size()), beforeSeed.processors);

    // Keep one processor busy for half a second of real time: the kernel's counters only
    // move with real time, so this measurement cannot run on a virtual clock.
    std::atomic<bool> stop = false;
    std::thread spinner([&stop] {
        volatile std::uint64_t sink = 0;
        while (!stop.load(std::memory_order_relaxed)) sink = sink + 1;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto beforeSample = readTickTotals();
    const auto sample = sampler.sample();
    const auto afterSample = readTickTotals();
    stop = true;
    spinner.join();

    // The busy and idle ticks between the sampler's two reads, at least and at most; its
    // share lies between the fewest busy with the most idle and the reverse.
    const double busyLeast = beforeSample.busy - afterSeed.busy;
    const double busyMost = afterSample.busy - beforeSeed.busy;
    const double idleLeast =
        (beforeSample.all - beforeSample.busy) - (afterSeed.all - afterSeed.busy);
    const double idleMost =
        (afterSample.all - afterSample.busy) - (beforeSeed.all - beforeSeed.busy);
    ASSERT_GT(busyLeast + idleLeast, 0);
    const double lowest = busyLeast / (busyLeast + idleMost) * 100.0;
    const double highest = busyMost / (busyMost + idleLeast) * 100.0;
    EXPECT_GE(sample.total, lowest - 1e-9) << "between " << lowest << " and " << highest;
    EXPECT_LE(sample.total, highest + 1e-9) << "between " << lowest << " and " << highest;
    // One spinning thread out of the processors at least.
    EXPECT_GT(sample.total, 100.0 / static_cast<double>(sample.cores.size()) * 0.6);
    for (double core : sample.cores) {
        EXPECT_GE(core, 0.0);
        EXPECT_LE(core, 100.0);
    }
}

TEST(RealMachine, DiskCountersAgreeWithEachDisksOwnStatistics) {
    platform::LinuxHost host;
    const auto disks = host.blockDeviceCounters();
    ASSERT_TRUE(disks);
    if (disks->empty()) GTEST_SKIP() << "no physical disks";
    // The counters only grow: the disk's own statistics read after the host's are at least
    // what the host read, and the host's read after the first at least what that said.
    const auto diskBytes = [](const std::string& name) -> std::optional<std::pair<double, double>> {
        // /sys/block/NAME/stat: reads merged sectors ms writes merged sectors ...
        std::ifstream stat("/sys/block/" + name + "/stat");
        double reads = 0, readsMerged = 0, sectorsRead = 0, readMs = 0, writes = 0,
               writesMerged = 0, sectorsWritten = 0;
        if (!(stat >> reads >> readsMerged >> sectorsRead >> readMs >> writes >> writesMerged >>
              sectorsWritten))
            return std::nullopt;
        return std::pair(sectorsRead * 512, sectorsWritten * 512);
    };
    std::vector<std::pair<double, double>> own;
    for (const auto& disk : *disks) {
        const auto bytes = diskBytes(disk.name);
        ASSERT_TRUE(bytes) << disk.name;
        own.push_back(*bytes);
    }
    const auto later = host.blockDeviceCounters();
    ASSERT_TRUE(later);
    ASSERT_EQ(later->size(), disks->size());
    for (std::size_t i = 0; i < disks->size(); ++i) {
        const auto& disk = (*disks)[i];
        EXPECT_FALSE(disk.name.starts_with("loop") || disk.name.starts_with("zram") ||
                     disk.name.starts_with("dm-"))
            << disk.name;
        const auto& after = (*later)[i];
        ASSERT_EQ(after.name, disk.name);
        EXPECT_LE(static_cast<double>(disk.bytesRead), own[i].first) << disk.name;
        EXPECT_LE(static_cast<double>(disk.bytesWritten), own[i].second) << disk.name;
        EXPECT_GE(static_cast<double>(after.bytesRead), own[i].first) << disk.name;
        EXPECT_GE(static_cast<double>(after.bytesWritten), own[i].second) << disk.name;
    }
}

TEST(RealMachine, GpuFigureWhenThereIsOne) {
    platform::LinuxHost host;
    const auto accelerators = host.acceleratorStatistics();
    ASSERT_TRUE(accelerators);
    const auto figure = GPUSampler(host).sample();
    if (!figure) GTEST_SKIP() << "no graphics accelerator reports its utilisation here";
    EXPECT_GE(*figure, 0.0);
    EXPECT_LE(*figure, 100.0);
}

TEST(RealMachine, StoreTicksOnTheRealHost) {
    platform::LinuxHost host;
    ManualRunLoop loop;
    auto store = MonitorStore::create(host, loop);
    int statusChanges = 0;
    store->onStatusChange = [&statusChanges] { ++statusChanges; };
    store->start();

    EXPECT_EQ(statusChanges, 1);
    EXPECT_EQ(static_cast<long>(store->cpuCores().size()), ::sysconf(_SC_NPROCESSORS_ONLN));
    EXPECT_EQ(store->ramTotal(), static_cast<std::uint64_t>(::sysconf(_SC_PHYS_PAGES)) *
                                     static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));
    EXPECT_GT(store->ramPercent(), 0.0);
    EXPECT_LE(store->ramPercent(), 100.0);
    EXPECT_GT(store->ssdTotal(), 0u);
    EXPECT_GT(store->ssdPercent(), 0.0);
    EXPECT_LT(store->ssdPercent(), 100.0);

    loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(store->tickCount(), 2);
    EXPECT_EQ(statusChanges, 2);
    EXPECT_GE(store->cpu(), 0.0);
    EXPECT_LE(store->cpu(), 100.0);
    EXPECT_GE(store->diskRead(), 0.0);
    EXPECT_GE(store->diskWrite(), 0.0);
}

}  // namespace
}  // namespace zorvik
