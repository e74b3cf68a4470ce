#pragma once

#include <cstdint>
#include <string>

namespace zorvik {

// One parsed line of the ps output.
struct PSEntry {
    double cpu = 0;         // %cpu column: percent of one processor
    std::uint64_t rss = 0;  // resident size in bytes (the KiB column × 1024)
    std::string path;       // the rest of the line; empty when there was none
};

}  // namespace zorvik
