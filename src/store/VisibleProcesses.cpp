#include "store/VisibleProcesses.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace zorvik {
namespace {

// The indices of the rows listed in descending order of the mode's key, with each row's
// resident size read through `memory`.
template <typename Memory>
std::vector<std::size_t> listedRows(const std::vector<ProcInfo>& processes, SortMode mode,
                                    std::size_t limit, Memory memory) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const ProcInfo& p = processes[i];
        // Comparisons are false for NaN, so a NaN figure never passes its test.
        const bool active =
            p.cpu >= 0.1 || memory(p) > 8'388'607 || (p.diskPerSec && *p.diskPerSec >= 4096);
        if (active) rows.push_back(i);
    }
    auto key = [&](std::size_t i) -> double {
        const ProcInfo& p = processes[i];
        switch (mode) {
            case SortMode::cpu:
                return p.cpu;
            case SortMode::memory:
                return static_cast<double>(memory(p));
            case SortMode::disk:
                return p.diskPerSec.value_or(0);
        }
        return 0;
    };
    // A NaN key compares false both ways and so keeps its place among its neighbours.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](std::size_t a, std::size_t b) { return key(a) > key(b); });
    if (rows.size() > limit) rows.resize(limit);
    return rows;
}

}  // namespace

std::vector<ProcInfo> selectVisibleProcesses(const std::vector<ProcInfo>& processes, SortMode mode,
                                             std::size_t limit) {
    const auto rows =
        listedRows(processes, mode, limit, [](const ProcInfo& p) { return p.memory.value_or(0); });
    std::vector<ProcInfo> visible;
    visible.reserve(rows.size());
    for (const std::size_t i : rows) visible.push_back(processes[i]);
    return visible;
}

std::vector<std::size_t> listingCandidates(const std::vector<ProcInfo>& processes, SortMode mode,
                                           std::size_t limit) {
    // The quick count drifts from the exact one by the kernel's per-processor batches: a
    // little in proportion and up to about a mebibyte on small machines. Each row's exact
    // size lies in [low, high] of its quick one.
    constexpr std::uint64_t drift = 2 * 1024 * 1024;
    const auto low = [](const ProcInfo& p) -> std::uint64_t {
        const std::uint64_t memory = p.memory.value_or(0);
        const std::uint64_t off = memory / 4 + drift;
        return memory > off ? memory - off : 0;
    };
    const auto high = [](const ProcInfo& p) { return p.memory.value_or(0) * 5 / 4 + drift; };
    constexpr std::uint64_t largeFrom = 8'388'608;
    const auto busy = [](const ProcInfo& p) {
        return p.cpu >= 0.1 || (p.diskPerSec && *p.diskPerSec >= 4096);
    };
    const auto surelyActive = [&](const ProcInfo& p) { return busy(p) || low(p) >= largeFrom; };

    // Every row that may be active, in listing order by what is certain of its key.
    auto rows = listedRows(processes, mode, processes.size(), high);
    std::vector<std::size_t> candidates;
    if (mode == SortMode::memory) {
        // A row may be listed unless `limit` surely active rows are surely larger.
        std::vector<std::uint64_t> sureLows;
        for (const std::size_t i : rows)
            if (surelyActive(processes[i])) sureLows.push_back(low(processes[i]));
        std::uint64_t bar = 0;
        if (sureLows.size() >= limit && limit > 0) {
            std::nth_element(sureLows.begin(), sureLows.begin() + (limit - 1), sureLows.end(),
                             std::greater<>());
            bar = sureLows[limit - 1];
        }
        for (const std::size_t i : rows)
            if (high(processes[i]) >= bar) candidates.push_back(i);
        return candidates;
    }
    // CPU and disk keys are exact: a row may be listed while fewer than `limit` surely
    // active rows come before it.
    std::size_t sure = 0;
    for (const std::size_t i : rows) {
        if (sure >= limit) break;
        candidates.push_back(i);
        if (surelyActive(processes[i])) ++sure;
    }
    return candidates;
}

}  // namespace zorvik
