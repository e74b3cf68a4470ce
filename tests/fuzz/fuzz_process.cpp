// One process's files: stat, statm and io (input: stat NUL statm NUL io), read as the
// process table reads them, and the start time as the kill reads it.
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
    const auto table = host.processTable();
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
