// One process's files: stat, statm and io (input: stat NUL statm NUL io), read as the
// process table and the listed rows' exact sizes read them, and the start time as the kill
// reads it.
#include <cstdint>

#include "FuzzTree.h"
#include "platform/linux/LinuxHost.h"
#include "platform/linux/ProcessKill.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zorvik::fuzz::FuzzTree tree;
    static zorvik::platform::LinuxHost host(tree.root());
    const auto parts = zorvik::fuzz::splitInput(data, size, 3);
    tree.write("proc/321/stat", parts[0]);
    tree.write("proc/321/statm", parts[1]);
    tree.write("proc/321/io", parts[2]);
    const auto table = host.processTable(true);
    // statm's exact size, as the listed rows read it: whole pages or nothing.
    if (const auto resident = host.residentBytes(321); resident && *resident % 4096 != 0)
        __builtin_trap();
    const auto startTime = zorvik::platform::startTimeFromStat(parts[0]);
    if (table) {
        for (const auto& entry : *table) {
            if (entry.pid != 321) __builtin_trap();
            // A process listed with counters names the start time the kill will check.
            if (entry.usage && startTime != entry.startTime) __builtin_trap();
        }
    }
    return 0;
}
