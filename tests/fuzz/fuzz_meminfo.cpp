// /proc/meminfo and a zram device's mm_stat (input: meminfo NUL mm_stat).
#include <cstdint>

#include "FuzzTree.h"
#include "platform/linux/LinuxHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zorvik::fuzz::FuzzTree tree;
    static zorvik::platform::LinuxHost host(tree.root());
    const auto parts = zorvik::fuzz::splitInput(data, size, 2);
    tree.write("proc/meminfo", parts[0]);
    tree.write("sys/block/zram0/mm_stat", parts[1]);
    const auto pages = host.memoryPageCounts();
    const std::uint64_t installed = host.physicalMemory();
    // The parts of memory in use never add up to more than is installed.
    if (pages) {
        const std::uint64_t page = host.pageSize();
        const std::uint64_t used = (pages->active + pages->wired + pages->compressed) * page;
        if (used > installed) __builtin_trap();
    }
    return 0;
}
