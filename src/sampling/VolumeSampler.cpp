#include "sampling/VolumeSampler.h"

namespace zorvik {

VolumeSample VolumeSampler::sample() {
    if (const auto primary = host_.primaryVolumeCapacity();
        primary && primary->total > 0 && primary->available > 0)
        return {primary->total, primary->available};
    // The fallback is taken whole; nothing of the primary answer is kept.
    if (const auto fallback = host_.fallbackVolumeCapacity())
        return {fallback->total, fallback->available};
    return {};
}

}  // namespace zorvik
