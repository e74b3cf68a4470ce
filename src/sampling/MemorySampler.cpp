#include "sampling/MemorySampler.h"

#include <algorithm>

namespace zorvik {

MemorySample MemorySampler::sample() {
    const auto pages = host_.memoryPageCounts();
    const std::uint64_t total = host_.physicalMemory();
    if (!pages) return {0, total};
    const std::uint64_t inUse = pages->active + pages->wired + pages->compressed;
    return {std::min(inUse * host_.pageSize(), total), total};
}

}  // namespace zorvik
