/*
 * Hashes a process row by folding its fields into one seed, so that rows equal under operator==
 * hash alike.
 */
#include "processes/ProcInfo.h"

#include <functional>

namespace {

// The shifted seed makes the order of calls count, which a plain XOR would not.
void combine(std::size_t& seed, std::size_t value) {
    seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// 0 and -0 compare equal, so they must hash alike.
std::size_t hashDouble(double v) {
    return std::hash<double>{}(v == 0 ? 0.0 : v);
}

}  // namespace

std::size_t std::hash<zorvik::ProcInfo>::operator()(const zorvik::ProcInfo& p) const noexcept {
    std::size_t seed = 0;
    combine(seed, std::hash<std::int32_t>{}(p.pid));
    combine(seed, std::hash<std::string>{}(p.name));
    // Presence goes in first: an absent path adds 0, an empty one 1 and then its string hash.
    combine(seed, p.path.has_value());
    if (p.path) combine(seed, std::hash<std::string>{}(*p.path));
    combine(seed, p.isSystem);
    combine(seed, hashDouble(p.cpu));
    combine(seed, p.memory.has_value());
    if (p.memory) combine(seed, std::hash<std::uint64_t>{}(*p.memory));
    combine(seed, p.diskPerSec.has_value());
    if (p.diskPerSec) combine(seed, hashDouble(*p.diskPerSec));
    combine(seed, std::hash<std::uint64_t>{}(p.startTime));
    return seed;
}
