#include "sampling/GPUSampler.h"

#include <algorithm>

namespace zorvik {

std::optional<double> GPUSampler::sample() {
    const auto accelerators = host_.acceleratorStatistics();
    if (!accelerators) return std::nullopt;

    std::optional<double> best;
    for (const auto& statistics : *accelerators) {
        std::optional<double> highest;  // an accelerator's figure is its largest statistic
        for (auto key : utilKeys) {
            const auto found = statistics.find(key);
            if (found == statistics.end()) continue;
            if (!highest || found->second > *highest) highest = found->second;
        }
        if (!highest) continue;
        if (best.value_or(0) <= *highest) best = highest;
    }
    if (!best) return std::nullopt;
    if (!(*best >= 0)) return 0.0;  // negative or NaN
    return std::min(*best, 100.0);
}

}  // namespace zorvik
