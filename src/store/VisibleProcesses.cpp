#include "store/VisibleProcesses.h"

#include <algorithm>

namespace zorvik {

std::vector<ProcInfo> selectVisibleProcesses(const std::vector<ProcInfo>& processes, SortMode mode,
                                             std::size_t limit) {
    std::vector<ProcInfo> visible;
    for (const auto& p : processes) {
        // Comparisons are false for NaN, so a NaN figure never passes its test.
        const bool active = p.cpu >= 0.1 || (p.memory && *p.memory > 8'388'607) ||
                            (p.diskPerSec && *p.diskPerSec >= 4096);
        if (active) visible.push_back(p);
    }
    auto key = [mode](const ProcInfo& p) -> double {
        switch (mode) {
            case SortMode::cpu:
                return p.cpu;
            case SortMode::memory:
                return static_cast<double>(p.memory.value_or(0));
            case SortMode::disk:
                return p.diskPerSec.value_or(0);
        }
        return 0;
    };
    // A NaN key compares false both ways and so keeps its place among its neighbours.
    std::stable_sort(visible.begin(), visible.end(),
                     [&](const ProcInfo& a, const ProcInfo& b) { return key(a) > key(b); });
    if (visible.size() > limit) visible.resize(limit);
    return visible;
}

}  // namespace zorvik
