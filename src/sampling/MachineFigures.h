#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sampling/ProcessGroups.h"

namespace zorvik {

// One reading of a machine's figures, from whichever source reads them. An absent figure is
// unknown (shown as "—"); `problem` says why, in the words the panel shows.
struct MachineFigures {
    struct Memory {
        std::uint64_t used = 0;
        std::uint64_t total = 0;
    };
    struct Volume {
        std::uint64_t total = 0;  // used + available
        std::uint64_t free = 0;   // available to the user
    };
    struct Disk {
        double readPerSec = 0;
        double writePerSec = 0;
    };

    std::optional<double> cpu;     // busy share of all processors, percent
    std::vector<double> cpuCores;  // busy share of each processor, percent
    // False: this reading did not look at the accelerators (they are read every other
    // time); the GPU figure stays as it was.
    bool gpuRead = true;
    std::optional<double> gpu;
    std::optional<Memory> memory;
    // False: this reading did not look at the volume; its figures stay as they were.
    bool volumeRead = true;
    std::optional<Volume> volume;
    std::optional<Disk> disk;
    // Absent: this reading did not ask for the process groups (another machine's, while its
    // panel is open); the list stays as it was.
    std::optional<ProcessGroups> groups;
    std::string problem;  // empty while the source reads well
};

}  // namespace zorvik
