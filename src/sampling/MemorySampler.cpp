/*
 * Turns the host's page counts into bytes in use, bounded by installed memory, with arithmetic
 * that stops at the 64-bit maximum so that the final minimum still holds.
 */
#include "sampling/MemorySampler.h"

#include <algorithm>
#include <limits>

namespace zorvik {

namespace {

constexpr std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b) {
    // Compares against max - b, which cannot wrap for unsigned values, instead of testing the sum.
    return a > std::numeric_limits<std::uint64_t>::max() - b
               ? std::numeric_limits<std::uint64_t>::max()
               : a + b;
}

}  // namespace

MemorySample MemorySampler::sample() {
    const auto pages = host_.memoryPageCounts();
    const std::uint64_t total = host_.physicalMemory();
    // Without page counts the total is still reported, with 0 bytes used.
    if (!pages) return {0, total};
    // Saturating: absurd counts must end at `total`, not wrap round to a small figure.
    const std::uint64_t inUse =
        saturatingAdd(saturatingAdd(pages->active, pages->wired), pages->compressed);
    const std::uint64_t page = host_.pageSize();
    std::uint64_t bytes = 0;
    if (__builtin_mul_overflow(inUse, page, &bytes))
        bytes = std::numeric_limits<std::uint64_t>::max();
    return {std::min(bytes, total), total};
}

}  // namespace zorvik
