// A graphics card's sysfs files (input: gpu_busy_percent NUL power/runtime_status).
#include <cmath>
#include <cstdint>

#include "FuzzTree.h"
#include "platform/linux/LinuxHost.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const zorvik::fuzz::FuzzTree tree;
    static zorvik::platform::LinuxHost host(tree.root());
    // Input without a NUL goes whole into the busy file, and the status file is written empty.
    const auto parts = zorvik::fuzz::splitInput(data, size, 2);
    tree.write("sys/class/drm/card0/device/gpu_busy_percent", parts[0]);
    tree.write("sys/class/drm/card0/device/power/runtime_status", parts[1]);
    // Having no list is a valid outcome; a listed figure must be finite and not negative, with no
    // upper limit checked.
    if (const auto cards = host.acceleratorStatistics()) {
        for (const auto& card : *cards)
            for (const auto& [name, value] : card)
                if (!std::isfinite(value) || value < 0) __builtin_trap();
    }
    return 0;
}
