// /proc/stat: the per-processor tick lines.
#include <cstdint>

#include "FuzzTree.h"
#include "platform/linux/LinuxHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zorvik::fuzz::FuzzTree tree;
    static zorvik::platform::LinuxHost host(tree.root());
    tree.write("proc/stat", {reinterpret_cast<const char*>(data), size});
    const auto ticks = host.processorTicks();
    if (ticks && ticks->empty()) __builtin_trap();  // a list is never empty
    return 0;
}
