#include "sampling/GPUSampler.h"

#include <algorithm>

namespace zorvik {

namespace {

// A reported figure brought into 0..100; negative and not-a-number values count as 0.
double clampPercent(double value) {
    if (!(value >= 0)) return 0.0;
    return std::min(value, 100.0);
}

}  // namespace

std::optional<double> GPUSampler::sample() {
    const auto accelerators = host_.acceleratorStatistics();
    if (!accelerators) return std::nullopt;

    // The busiest accelerator wins; an accelerator's figure is its largest statistic.
    // Figures are brought into range before they are compared, so that an accelerator
    // reporting nonsense (say -3 or NaN) counts as idle instead of hiding the others.
    std::optional<double> best;
    for (const auto& statistics : *accelerators) {
        std::optional<double> highest;
        for (auto key : utilKeys) {
            const auto found = statistics.find(key);
            if (found == statistics.end()) continue;
            const double value = clampPercent(found->second);
            if (!highest || value > *highest) highest = value;
        }
        if (!highest) continue;
        if (!best || *best <= *highest) best = highest;
    }
    return best;
}

}  // namespace zorvik
