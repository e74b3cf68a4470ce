/*
 * Checks the metric readings of LinuxHost against known input. Most tests fill a temporary tree
 * with /proc and /sys files, hand its root to a LinuxHost, take a reading and compare it with
 * figures worked out by hand from the same text. The files must be in place before the reading is
 * taken. Readings come back as optionals, so a source that can't be read (no value) stays distinct
 * from a machine that has nothing to report (an empty list). The volume and clock tests ask the
 * running system instead, so they compare within a tolerance or between two bounds, and the volume
 * tests also change HOME for the whole process while they run.
 */
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/statvfs.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "platform/TempTree.h"
#include "platform/linux/LinuxHost.h"

namespace zorvik::platform {
namespace {

using testing::TempTree;

// ---- Processor ticks ---------------------------------------------------------------

TEST(LinuxHostProcessorTicks, ReadsEveryProcessorLineButNotTheAggregate) {
    TempTree tree;
    tree.copyFixture("metrics/stat", "proc/stat");
    LinuxHost host(tree.root());

    const auto ticks = host.processorTicks();
    // ASSERT leaves the test here on failure, so the optional is not dereferenced when it holds no
    // value.
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 2u);
    // cpu0 6630 0 1615 61388 38 0 8 165 0 0
    EXPECT_EQ((*ticks)[0].user, 6630u);
    EXPECT_EQ((*ticks)[0].nice, 0u);
    // 1615 + 0 + 8 + 165 gives 1788; interrupt and stolen time would otherwise be missing from the
    // processor's total.
    EXPECT_EQ((*ticks)[0].system, 1615u + 0 + 8 + 165);  // system + irq + softirq + steal
    EXPECT_EQ((*ticks)[0].idle, 61388u + 38);            // idle + iowait
    // cpu1 7794 0 2206 59207 347 0 76 179 0 0
    EXPECT_EQ((*ticks)[1].user, 7794u);
    EXPECT_EQ((*ticks)[1].system, 2206u + 0 + 76 + 179);
    EXPECT_EQ((*ticks)[1].idle, 59207u + 347);
}

TEST(LinuxHostProcessorTicks, OlderKernelsWithFourColumnsAndNiceTime) {
    TempTree tree;
    // The columns are user, nice, system and idle. The later ones are absent and count as zero, so
    // system stays 30 and idle stays 40.
    tree.write("proc/stat", "cpu  10 20 30 40\ncpu0 10 20 30 40\nintr 1\n");
    LinuxHost host(tree.root());
    const auto ticks = host.processorTicks();
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 1u);
    EXPECT_EQ((*ticks)[0].user, 10u);
    EXPECT_EQ((*ticks)[0].nice, 20u);
    EXPECT_EQ((*ticks)[0].system, 30u);
    EXPECT_EQ((*ticks)[0].idle, 40u);
}

TEST(LinuxHostProcessorTicks, CountersAreKeptModulo2To32) {
    TempTree tree;
    // 4294967301, whose low 32 bits are 5. A reading that saturated or failed on large counters
    // would not give that 5.
    const std::uint64_t big = (1ULL << 32) + 5;
    // system + irq + softirq + steal = 2^32 - 1 + 1 + 1 + 1 -> 2 after truncation.
    tree.write("proc/stat", "cpu0 " + std::to_string(big) + " 0 4294967295 " +
                                std::to_string(3 * (1ULL << 32) + 7) + " 0 1 1 1 0 0\n");
    LinuxHost host(tree.root());
    const auto ticks = host.processorTicks();
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 1u);
    EXPECT_EQ((*ticks)[0].user, 5u);
    EXPECT_EQ((*ticks)[0].system, 2u);
    // The idle column is three full turns of 2^32 plus 7 and iowait is 0, so 7 is left.
    EXPECT_EQ((*ticks)[0].idle, 7u);
}

TEST(LinuxHostProcessorTicks, OrderedByLabelWithoutHolesForOfflineProcessors) {
    TempTree tree;
    // Labels 0, 2 and 5 come out of order, and each user value is its label plus one, which shows
    // where a line ended up.
    tree.write("proc/stat", "cpu 0 0 0 0\ncpu2 3 0 0 0\ncpu0 1 0 0 0\ncpu5 6 0 0 0\n");
    LinuxHost host(tree.root());
    const auto ticks = host.processorTicks();
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 3u);
    EXPECT_EQ((*ticks)[0].user, 1u);
    // Index 1 holds cpu2: a position in the result is not a processor number once some processors
    // are offline.
    EXPECT_EQ((*ticks)[1].user, 3u);
    EXPECT_EQ((*ticks)[2].user, 6u);
}

TEST(LinuxHostProcessorTicks, ManyProcessorsAndAnOverlongLineAfterThem) {
    // More text than one read buffer holds, then an interrupt line of 200 kB.
    std::string text = "cpu 1 1 1 1 1 1 1 1 0 0\n";
    // The processor lines come to roughly 23 kB. The user value 1000 + i ties each line to its
    // label, so a line lost or split between two reads shows up at its index.
    for (int i = 0; i < 512; ++i) {
        text += "cpu" + std::to_string(i) + " " + std::to_string(1000 + i) +
                " 0 1234567 7654321 11 22 33 44 0 0\n";
    }
    text += "intr";
    // Adds 100,000 characters to a line that holds no processor ticks; its length must not spoil
    // the lines already read.
    for (int i = 0; i < 50'000; ++i) text += " 0";
    text += "\nctxt 5\n";
    TempTree tree;
    tree.write("proc/stat", text);
    LinuxHost host(tree.root());
    const auto ticks = host.processorTicks();
    ASSERT_TRUE(ticks);
    ASSERT_EQ(ticks->size(), 512u);
    for (std::size_t i = 0; i < ticks->size(); ++i) {
        // Ordering labels as text would put cpu10 at index 2 and give 1010 instead of 1002. ASSERT
        // stops at the first mismatch instead of reporting hundreds.
        ASSERT_EQ((*ticks)[i].user, 1000u + i) << i;
        ASSERT_EQ((*ticks)[i].system, 1234567u + 22 + 33 + 44) << i;
    }
}

// One unusable proc/stat. The name also becomes the suffix of the test's name, so it must be
// unique and made of letters, digits or underscores.
struct BadStat {
    const char* name;
    const char* text;  // nullptr: no file at all
};

class LinuxHostProcessorTicksFailure : public ::testing::TestWithParam<BadStat> {};

TEST_P(LinuxHostProcessorTicksFailure, GivesNothingRatherThanGarbage) {
    TempTree tree;
    // A null text leaves the file out, while an empty string creates an empty file; both cases are
    // covered.
    if (GetParam().text) tree.write("proc/stat", GetParam().text);
    LinuxHost host(tree.root());
    EXPECT_FALSE(host.processorTicks()) << GetParam().name;
}

// One bad processor line discards the whole reading: in truncatedLine the complete cpu0 line
// before the cut is not returned either. Four columns are the minimum, so threeColumns fails where
// the older four-column format passes.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxHostProcessorTicksFailure,
    ::testing::Values(BadStat{"missing", nullptr}, BadStat{"empty", ""},
                      BadStat{"aggregateOnly", "cpu  1 2 3 4 5 6 7 8 0 0\nintr 0\n"},
                      BadStat{"threeColumns", "cpu0 1 2 3\n"},
                      BadStat{"truncatedLine", "cpu0 1 2 3 4 5 6 7 8 0 0\ncpu1 7 8"},
                      BadStat{"notANumber", "cpu0 1 2 x 4 5 6 7 8 0 0\n"},
                      BadStat{"negative", "cpu0 1 2 -3 4 5 6 7 8 0 0\n"},
                      BadStat{"tooLarge", "cpu0 1 2 99999999999999999999999 4\n"},
                      BadStat{"badLabel", "cpuX 1 2 3 4\n"},
                      BadStat{"duplicateLabel", "cpu0 1 2 3 4\ncpu0 1 2 3 4\n"},
                      BadStat{"noCpuLines", "intr 0\nctxt 1\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Memory ------------------------------------------------------------------------

TEST(LinuxHostMemory, PageCountsAddUpToWhatFreeCallsUsed) {
    TempTree tree;
    tree.copyFixture("metrics/meminfo", "proc/meminfo");
    LinuxHost host(tree.root());
    // Expected values below are divided by this page size, so the tests hold on machines whose
    // pages are not 4 KiB.
    const std::uint64_t page = host.pageSize();
    ASSERT_EQ(page, static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)));

    const auto pages = host.memoryPageCounts();
    ASSERT_TRUE(pages);
    // MemTotal 24683536 kB, MemAvailable 23475440 kB; wired = Unevictable 18616 +
    // SUnreclaim 24028 + KernelStack 2456 + PageTables 5124 + SecPageTables 0 + Percpu 744.
    const std::uint64_t used = (24683536ULL - 23475440ULL) * 1024;
    // Used is 1208096 kB and wired 50968 kB. With 4 KiB pages that makes 12742 wired pages and
    // 289282 active ones, together the 302024 pages in use.
    const std::uint64_t wired = (18616ULL + 24028 + 2456 + 5124 + 744) * 1024;
    EXPECT_EQ(pages->wired, wired / page);
    // The tree has no sys/block at all, which counts as no zram and does not fail the reading.
    EXPECT_EQ(pages->compressed, 0u);
    EXPECT_EQ(pages->active, (used - wired) / page);
    // Physical memory is given in bytes, unlike the page counts above.
    EXPECT_EQ(host.physicalMemory(), 24683536ULL * 1024);
}

TEST(LinuxHostMemory, ZswapAndZramCountAsCompressed) {
    TempTree tree;
    tree.write("proc/meminfo",
               "MemTotal: 1000000 kB\nMemFree: 10 kB\nMemAvailable: 600000 kB\n"
               "Unevictable: 1000 kB\nZswap: 2000 kB\nSUnreclaim: 3000 kB\n");
    // orig_data_size compr_data_size mem_used_total ...
    tree.write("sys/block/zram0/mm_stat", "  409600000  40960000  50000000 0 0 0 0 0 0\n");
    // A second device shows that the sizes are summed. The second column counts, so this one adds
    // 4096 bytes.
    tree.write("sys/block/zram1/mm_stat", "4096 4096 8192 0 0 0 0 0 0\n");
    tree.write("sys/block/vda/mm_stat", "4096 999999999 0\n");  // not a zram device
    LinuxHost host(tree.root());
    const std::uint64_t page = host.pageSize();
    const auto pages = host.memoryPageCounts();
    ASSERT_TRUE(pages);
    const std::uint64_t used = 400000ULL * 1024;
    const std::uint64_t wired = 4000ULL * 1024;
    // 2048000 + 40960000 + 4096 is 43012096 bytes, or 10501 pages of 4 KiB. With 1000 wired and
    // 88499 active pages that adds up to the 100000 in use. KernelStack, PageTables and Percpu are
    // absent from this file and count as zero.
    const std::uint64_t compressed = 2000ULL * 1024 + 40960000 + 4096;
    EXPECT_EQ(pages->wired, wired / page);
    EXPECT_EQ(pages->compressed, compressed / page);
    EXPECT_EQ(pages->active, (used - wired - compressed) / page);
}

TEST(LinuxHostMemory, ComponentsLargerThanUsedAreCappedSoTheSumStaysUsed) {
    TempTree tree;
    // Used is 200 kB. Wired takes its 150 kB first, compressed gets the remaining 50 of its 400,
    // and nothing is left for active.
    tree.write("proc/meminfo",
               "MemTotal: 1000 kB\nMemAvailable: 800 kB\nUnevictable: 150 kB\nZswap: 400 kB\n");
    LinuxHost host(tree.root());
    const std::uint64_t page = host.pageSize();
    const auto pages = host.memoryPageCounts();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->wired, 150ULL * 1024 / page);
    // Each figure is rounded down to whole pages separately: with 4 KiB pages, 150 kB gives 37 and
    // 50 kB gives 12.
    EXPECT_EQ(pages->compressed, 50ULL * 1024 / page);
    EXPECT_EQ(pages->active, 0u);
}

TEST(LinuxHostMemory, AvailableAboveTotalMeansNothingInUse) {
    TempTree tree;
    // Subtracting 2000 from 1000 in unsigned arithmetic would wrap to a huge figure. Used is taken
    // as zero instead, which caps even the 8 kB of Unevictable to nothing.
    tree.write("proc/meminfo", "MemTotal: 1000 kB\nMemAvailable: 2000 kB\nUnevictable: 8 kB\n");
    LinuxHost host(tree.root());
    const auto pages = host.memoryPageCounts();
    ASSERT_TRUE(pages);
    EXPECT_EQ(pages->active + pages->wired + pages->compressed, 0u);
}

struct BadMeminfo {
    const char* name;
    const char* text;
    std::uint64_t physical;  // what physicalMemory() still reads from it
};

class LinuxHostMemoryFailure : public ::testing::TestWithParam<BadMeminfo> {};

// The two readings fail independently: the total can still be read when the page counts can't be
// worked out, and 0 stands for a total that could not be read.
TEST_P(LinuxHostMemoryFailure, NoPageCounts) {
    TempTree tree;
    if (GetParam().text) tree.write("proc/meminfo", GetParam().text);
    LinuxHost host(tree.root());
    EXPECT_FALSE(host.memoryPageCounts());
    EXPECT_EQ(host.physicalMemory(), GetParam().physical);
}

// A component that is present but unreadable (garbledWired) fails the page counts, whereas an
// absent one counts as zero. In truncated, the cut-off key does not pass for MemAvailable, yet the
// complete MemTotal line still gives 4096 * 1024.
INSTANTIATE_TEST_SUITE_P(
    Cases, LinuxHostMemoryFailure,
    ::testing::Values(
        BadMeminfo{"missing", nullptr, 0},
        BadMeminfo{"noMemAvailable", "MemTotal: 2048 kB\nMemFree: 1024 kB\n", 2048 * 1024},
        BadMeminfo{"noMemTotal", "MemFree: 1024 kB\nMemAvailable: 1024 kB\n", 0},
        BadMeminfo{"garbledTotal", "MemTotal: 12x4 kB\nMemAvailable: 1024 kB\n", 0},
        BadMeminfo{"garbledWired", "MemTotal: 4096 kB\nMemAvailable: 1024 kB\nKernelStack: ?\n",
                   4096 * 1024},
        BadMeminfo{"wrongUnit", "MemTotal: 4096 MB\nMemAvailable: 1024 kB\n", 0},
        BadMeminfo{"truncated", "MemTotal: 4096 kB\nMemAvail", 4096 * 1024}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Volumes -----------------------------------------------------------------------

// What `df` shows for the file system holding `path`: size as used + available, so that
// reserved blocks count as neither.
VolumeCapacity dfSpaceOf(const std::string& path) {
    struct statvfs fs {};
    // EXPECT, because ASSERT can't be used in a function that returns a value. If the call fails,
    // the zeroed struct yields a capacity of zero.
    EXPECT_EQ(::statvfs(path.c_str(), &fs), 0) << path;
    // With 1000 blocks, 300 free and 250 available to ordinary users, the size is 1000 - 300 + 250
    // = 950 blocks; the 50 reserved ones drop out. The cast makes the multiplication by the block
    // size 64 bits wide.
    return {static_cast<std::uint64_t>(fs.f_blocks - fs.f_bfree + fs.f_bavail) * fs.f_frsize,
            static_cast<std::uint64_t>(fs.f_bavail) * fs.f_frsize};
}

bool isTmpfsOrOverlay(const std::string& path) {
    struct statfs fs {};
    // A path that can't be queried answers false, so a machine without /dev/shm skips the test
    // that needs a tmpfs root.
    if (::statfs(path.c_str(), &fs) != 0) return false;
    return fs.f_type == 0x01021994 || fs.f_type == 0x794c7630;
}

// Sets HOME for the life of the object.
class ScopedHome final {
  public:
    explicit ScopedHome(const std::string& home) {
        // The text is copied because setenv may invalidate the pointer getenv returned.
        if (const char* saved = std::getenv("HOME")) saved_ = saved;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~ScopedHome() {
        if (saved_)
            ::setenv("HOME", saved_->c_str(), 1);
        else
            ::unsetenv("HOME");
    }

  private:
    // Empty if HOME was not set, so that the destructor removes the variable again instead of
    // leaving it set to an empty string.
    std::optional<std::string> saved_;
};

// A failed ASSERT leaves just this helper, and the calling test goes on to its next comparison.
void expectSameSpace(const std::optional<VolumeCapacity>& capacity, const VolumeCapacity& df) {
    ASSERT_TRUE(capacity);
    // Without this check, two zero sizes would count as a match.
    EXPECT_GT(capacity->total, 0u);
    // Other processes write meanwhile: allow 64 MiB of drift.
    constexpr double drift = 64.0 * 1024 * 1024;
    EXPECT_NEAR(static_cast<double>(capacity->total), static_cast<double>(df.total), drift);
    EXPECT_NEAR(static_cast<double>(capacity->available), static_cast<double>(df.available), drift);
}

TEST(LinuxHostVolume, BothSourcesReadTheRootsFileSystemAsDfDoes) {
    TempTree tree;
    // On such a root the home directory would be measured instead, which is the next test's case.
    if (isTmpfsOrOverlay(tree.root())) GTEST_SKIP() << "the temporary directory is on tmpfs";
    TempTree home("/dev/shm");  // a home elsewhere must not be read while the root is a disk
    // Declared after the home tree, so it is destroyed first and HOME is restored before that tree
    // goes away.
    ScopedHome scoped(home.root());
    LinuxHost host(tree.root());
    const auto df = dfSpaceOf(tree.root());
    expectSameSpace(host.primaryVolumeCapacity(), df);
    expectSameSpace(host.fallbackVolumeCapacity(), df);
}

TEST(LinuxHostVolume, ATmpfsRootMeansTheHomeDirectorysFileSystemForBoth) {
    if (!isTmpfsOrOverlay("/dev/shm")) GTEST_SKIP() << "/dev/shm is not tmpfs here";
    TempTree home;
    // Home must lie on a disk, otherwise it could not be told apart from the root's own kind of
    // file system.
    if (isTmpfsOrOverlay(home.root())) GTEST_SKIP() << "the temporary directory is on tmpfs";
    TempTree tree("/dev/shm");
    ScopedHome scoped(home.root());
    LinuxHost host(tree.root());
    const auto df = dfSpaceOf(home.root());
    expectSameSpace(host.primaryVolumeCapacity(), df);
    expectSameSpace(host.fallbackVolumeCapacity(), df);
}

TEST(LinuxHostVolume, NothingForAVanishedVolume) {
    // HOME keeps its value here: a root that can't be read is a failure and is not replaced by the
    // home directory's file system.
    LinuxHost host("/nonexistent/zorvik-root");
    EXPECT_FALSE(host.primaryVolumeCapacity());
    EXPECT_FALSE(host.fallbackVolumeCapacity());
}

// ---- Block devices -----------------------------------------------------------------

// The /sys/block of a machine with a virtio disk, a SATA disk, an NVMe disk and a few
// virtual devices, one of them (zram0) with a device link of its own.
void buildBlockTree(const TempTree& tree) {
    tree.copyFixture("metrics/diskstats", "proc/diskstats");
    // Lays out a disk as sysfs does, with relative links. For vda, the device link
    // ../../../virtio1 climbs from virtio1/block/vda to the PCI directory and back down to
    // virtio1, and the sys/block entry points into sys/devices.
    auto physical = [&](const std::string& name, const std::string& parent) {
        tree.makeDirectory("sys/devices/" + parent + "/block/" + name);
        tree.link("../../../" + parent.substr(parent.rfind('/') + 1),
                  "sys/devices/" + parent + "/block/" + name + "/device");
        tree.link("../devices/" + parent + "/block/" + name, "sys/block/" + name);
    };
    tree.makeDirectory("sys/devices/pci0000:00/0000:00:02.0/virtio1");
    physical("vda", "pci0000:00/0000:00:02.0/virtio1");
    tree.makeDirectory("sys/devices/pci0000:00/0000:00:1f.2/ata1");
    physical("sda", "pci0000:00/0000:00:1f.2/ata1");
    physical("sdb", "pci0000:00/0000:00:1f.2/ata1");
    physical("sdc", "pci0000:00/0000:00:1f.2/ata1");
    tree.makeDirectory("sys/devices/pci0000:00/0000:00:1d.0/nvme0");
    physical("nvme0n1", "pci0000:00/0000:00:1d.0/nvme0");
    // These resolve to a path under devices/virtual, which is what sets them apart from the
    // physical disks above.
    for (const std::string name : {"loop0", "loop1", "dm-0", "zram0"}) {
        tree.makeDirectory("sys/devices/virtual/block/" + name);
        tree.link("../devices/virtual/block/" + name, "sys/block/" + name);
    }
    tree.makeDirectory("sys/devices/virtual/misc/zram-control");
    // With this link zram0 looks like a disk that has hardware behind it, so a check for a device
    // entry alone would let it through.
    tree.link("../../misc/zram-control", "sys/devices/virtual/block/zram0/device");
}

TEST(LinuxHostBlockDevices, WholePhysicalDisksOnly) {
    TempTree tree;
    buildBlockTree(tree);
    LinuxHost host(tree.root());
    auto disks = host.blockDeviceCounters();
    ASSERT_TRUE(disks);
    // Sorting by name keeps the indexes below independent of the order in which the devices are
    // returned.
    std::ranges::sort(*disks, {}, &BlockDeviceCounters::name);
    // sdb (garbled counter) and sdc (cut short) are skipped; loop, dm and zram are virtual;
    // sda1 is a partition.
    ASSERT_EQ(disks->size(), 3u);
    EXPECT_EQ((*disks)[0].name, "nvme0n1");
    // The counters are in 512-byte sectors, so 100 sectors read are 51200 bytes.
    EXPECT_EQ((*disks)[0].bytesRead, 100u * 512);
    EXPECT_EQ((*disks)[0].bytesWritten, 200u * 512);
    EXPECT_EQ((*disks)[1].name, "sda");
    EXPECT_EQ((*disks)[1].bytesRead, 2048u * 512);
    EXPECT_EQ((*disks)[1].bytesWritten, 4096u * 512);
    EXPECT_EQ((*disks)[2].name, "vda");
    EXPECT_EQ((*disks)[2].bytesRead, 3040186ULL * 512);
    EXPECT_EQ((*disks)[2].bytesWritten, 2167528ULL * 512);
}

TEST(LinuxHostBlockDevices, PlainDirectoriesUnderVirtualAreLeftOut) {
    // A tree without symlinks: the entry's own path decides.
    TempTree tree;
    // After the name, the third number is sectors read and the seventh sectors written: 10 and 20
    // for sda. The loop0 line ends right after its seventh number.
    tree.write("proc/diskstats", " 8 0 sda 1 0 10 0 1 0 20 0 0 0 0\n 7 0 loop0 1 0 10 0 1 0 20\n");
    tree.makeDirectory("sys/block/sda/device");
    // loop0 has counters and a device directory, but it lives under devices/virtual and has no
    // entry in sys/block.
    tree.makeDirectory("sys/devices/virtual/block/loop0/device");
    LinuxHost host(tree.root());
    const auto disks = host.blockDeviceCounters();
    ASSERT_TRUE(disks);
    ASSERT_EQ(disks->size(), 1u);
    EXPECT_EQ((*disks)[0].name, "sda");
    EXPECT_EQ((*disks)[0].bytesWritten, 20u * 512);
}

TEST(LinuxHostBlockDevices, MissingSourcesAreFailures) {
    {
        TempTree tree;
        buildBlockTree(tree);
        // Removed after the tree is built, so the block device entries are there and just the
        // counters are missing.
        std::filesystem::remove(tree.path("proc/diskstats"));
        EXPECT_FALSE(LinuxHost(tree.root()).blockDeviceCounters());
    }
    {
        TempTree tree;
        // The reverse case: counters without a sys/block to tell which of them are disks.
        tree.copyFixture("metrics/diskstats", "proc/diskstats");
        EXPECT_FALSE(LinuxHost(tree.root()).blockDeviceCounters());
    }
}

TEST(LinuxHostBlockDevices, NoDisksIsAnEmptyList) {
    TempTree tree;
    // Both sources exist and are empty, which is a valid answer, unlike a missing source.
    tree.write("proc/diskstats", "");
    tree.makeDirectory("sys/block");
    const auto disks = LinuxHost(tree.root()).blockDeviceCounters();
    ASSERT_TRUE(disks);
    EXPECT_TRUE(disks->empty());
}

// ---- Accelerators ------------------------------------------------------------------

TEST(LinuxHostAccelerators, NoDrmClassIsNoAccelerators) {
    TempTree tree;
    // A missing sys/class/drm is read as a machine without graphics cards, whereas a missing
    // sys/block is a failure.
    const auto accelerators = LinuxHost(tree.root()).acceleratorStatistics();
    ASSERT_TRUE(accelerators);
    EXPECT_TRUE(accelerators->empty());
}

TEST(LinuxHostAccelerators, BusyPercentOfCardsButNotOfConnectors) {
    TempTree tree;
    tree.write("sys/class/drm/card0/device/gpu_busy_percent", "37\n");
    tree.write("sys/class/drm/card0/device/power/runtime_status", "active\n");
    // Connectors and render nodes carry figures of their own here, 99 and 98, so counting one by
    // mistake would be visible in the result.
    tree.write("sys/class/drm/card0-DP-1/device/gpu_busy_percent", "99\n");
    tree.write("sys/class/drm/renderD128/device/gpu_busy_percent", "98\n");
    tree.makeDirectory("sys/class/drm/card1/device");  // a card without a busy figure
    tree.write("sys/class/drm/card2/device/gpu_busy_percent", "garbage\n");
    tree.write("sys/class/drm/version", "drm 1.1.0 20060810\n");
    const auto accelerators = LinuxHost(tree.root()).acceleratorStatistics();
    ASSERT_TRUE(accelerators);
    // Cards without a usable figure keep an empty entry, so one unreadable card neither fails the
    // reading nor shifts the others.
    ASSERT_EQ(accelerators->size(), 3u);
    ASSERT_EQ((*accelerators)[0].size(), 1u);
    EXPECT_EQ((*accelerators)[0].at("GPU Busy"), 37.0);
    EXPECT_TRUE((*accelerators)[1].empty());
    EXPECT_TRUE((*accelerators)[2].empty());
}

TEST(LinuxHostAccelerators, ASuspendedCardIsIdleAndNotTouched) {
    // Reading the counter of a suspended card would wake it. The watcher proves it: the
    // active case shows that opening the file is seen at all.
    struct Case {
        const char* runtimeStatus;
        // Whether the watcher should see the busy file being opened or read during the reading.
        bool counterOpened;
        double busy;
    };
    for (const Case c : {Case{"suspended\n", false, 0.0}, Case{"active\n", true, 99.0}}) {
        SCOPED_TRACE(c.runtimeStatus);
        TempTree tree;
        tree.write("sys/class/drm/card0/device/power/runtime_status", c.runtimeStatus);
        tree.write("sys/class/drm/card0/device/gpu_busy_percent", "99\n");
        // Non-blocking, because the suspended case expects no event and a blocking read would then
        // wait forever.
        const int watcher = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watcher, 0);
        // Added after the file is written, so that the test's own write is not recorded, and
        // before the reading it has to observe.
        ASSERT_GE(::inotify_add_watch(
                      watcher, tree.path("sys/class/drm/card0/device/gpu_busy_percent").c_str(),
                      IN_OPEN | IN_ACCESS),
                  0);

        const auto accelerators = LinuxHost(tree.root()).acceleratorStatistics();

        // The kernel fills the buffer with inotify_event records, hence the alignment.
        alignas(inotify_event) char events[4096];
        const ssize_t n = ::read(watcher, events, sizeof events);
        ::close(watcher);
        // With no event queued, read returns -1, so a positive count means the file was touched.
        EXPECT_EQ(n > 0, c.counterOpened);
        ASSERT_TRUE(accelerators);
        ASSERT_EQ(accelerators->size(), 1u);
        ASSERT_EQ((*accelerators)[0].size(), 1u);
        // The file says 99 in both cases; a suspended card reports 0 because its status is enough
        // to decide.
        EXPECT_EQ((*accelerators)[0].at("GPU Busy"), c.busy);
    }
}

TEST(LinuxHostAccelerators, CardsInNumericOrder) {
    TempTree tree;
    // As text, card10 would sort before card2.
    tree.write("sys/class/drm/card10/device/gpu_busy_percent", "10\n");
    tree.write("sys/class/drm/card2/device/gpu_busy_percent", "2\n");
    const auto accelerators = LinuxHost(tree.root()).acceleratorStatistics();
    ASSERT_TRUE(accelerators);
    ASSERT_EQ(accelerators->size(), 2u);
    EXPECT_EQ((*accelerators)[0].at("GPU Busy"), 2.0);
    EXPECT_EQ((*accelerators)[1].at("GPU Busy"), 10.0);
}

// ---- Clock -------------------------------------------------------------------------

TEST(LinuxHostClock, MonotonicNanosFollowsTheMonotonicClock) {
    // No tree is involved: the reading is bracketed by two direct reads of the same system clock.
    LinuxHost host;
    timespec before{};
    ::clock_gettime(CLOCK_MONOTONIC, &before);
    const std::uint64_t reading = host.monotonicNanos();
    timespec after{};
    ::clock_gettime(CLOCK_MONOTONIC, &after);
    auto nanos = [](const timespec& t) {
        // Seconds are widened before the multiplication; 5 s and 7 ns become 5000000007.
        return static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000ULL +
               static_cast<std::uint64_t>(t.tv_nsec);
    };
    // Both bounds are inclusive, since consecutive reads of the clock may return the same value.
    EXPECT_GE(reading, nanos(before));
    EXPECT_LE(reading, nanos(after));
}

}  // namespace
}  // namespace zorvik::platform
