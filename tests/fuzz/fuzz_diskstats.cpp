// /proc/diskstats, with two whole disks listed in /sys/block.
#include <cstdint>

#include "FuzzTree.h"
#include "platform/linux/LinuxHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zorvik::fuzz::FuzzTree tree;
    // A static initialiser runs once per process, so the directories exist before the first read
    // and are not made again for each input.
    static const bool disksListed = [] {
        tree.makeDirectory("sys/block/sda/device");
        tree.makeDirectory("sys/block/nvme0n1/device");
        return true;
    }();
    (void)disksListed;
    static zorvik::platform::LinuxHost host(tree.root());
    tree.write("proc/diskstats", {reinterpret_cast<const char*>(data), size});
    if (const auto disks = host.blockDeviceCounters()) {
        // Whatever names the input holds, only disks listed in sys/block may come back.
        for (const auto& disk : *disks)
            if (disk.name != "sda" && disk.name != "nvme0n1") __builtin_trap();
    }
    return 0;
}
