#include "sampling/CPUSampler.h"

#include "sampling/Percent.h"

namespace zorvik {

namespace {
constexpr std::uint32_t steppedBack = 0x80000000u;
}  // namespace

CPUSample CPUSampler::sample() {
    const auto ticks = host_.processorTicks();
    if (!ticks || ticks->empty()) return {};  // failure: `previous_` is kept

    std::vector<std::uint32_t> current;
    current.reserve(ticks->size() * 4);
    for (const auto& t : *ticks) current.insert(current.end(), {t.user, t.system, t.idle, t.nice});

    CPUSample result;
    const std::size_t n = ticks->size();
    if (previous_.size() == current.size()) {
        result.cores.reserve(n);
        double busySum = 0;
        double allSum = 0;
        for (std::size_t i = 0; i < n; ++i) {
            auto delta = [&](std::size_t k) {
                // Unsigned 32-bit subtraction: a counter that wrapped still gives the true
                // delta. A counter that stepped back (the kernel's iowait may decrease)
                // gives a difference near 2^32 instead; no processor counts 2^31 ticks
                // between two reads, so such a field counts as unchanged.
                const auto d =
                    static_cast<std::uint32_t>(current[4 * i + k] - previous_[4 * i + k]);
                return d >= steppedBack ? 0.0 : static_cast<double>(d);
            };
            const double busy = delta(0) + delta(1) + delta(3);
            const double all = busy + delta(2);
            result.cores.push_back(boundedPercent(busy, all));
            busySum += busy;
            allSum += all;
        }
        result.total = boundedPercent(busySum, allSum);
    } else {
        result.cores.assign(n, 0.0);
    }
    previous_ = std::move(current);
    return result;
}

}  // namespace zorvik
