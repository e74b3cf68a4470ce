#pragma once

#include <algorithm>

namespace zorvik {

// `part` as a percentage of `whole`, always within 0..100: 0 for an empty or unusable
// whole and for a part that is negative or not a number.
inline double boundedPercent(double part, double whole) {
    if (!(whole > 0)) return 0.0;
    const double percent = part / whole * 100.0;
    if (!(percent > 0)) return 0.0;
    return std::min(percent, 100.0);
}

}  // namespace zorvik
