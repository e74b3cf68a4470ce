#include "store/VisibleProcesses.h"

#include <algorithm>
#include <cstdint>
#include <functional>

namespace zorvik {
namespace {

constexpr std::uint64_t largeFrom = 8'388'608;  // a row is listed for its memory from here

bool busy(const ProcInfo& p) {
    return p.cpu >= 0.1 || (p.diskPerSec && *p.diskPerSec >= 4096);
}

// The quick count drifts from the exact one by the kernel's per-processor batches: a little
// in proportion and up to about a mebibyte on small machines. Each row's exact size lies in
// [quickLow, quickHigh] of its quick one.
constexpr std::uint64_t drift = 2 * 1024 * 1024;
std::uint64_t quickLow(const ProcInfo& p) {
    const std::uint64_t memory = p.memory.value_or(0);
    const std::uint64_t off = memory / 4 + drift;
    return memory > off ? memory - off : 0;
}
std::uint64_t quickHigh(const ProcInfo& p) {
    return p.memory.value_or(0) * 5 / 4 + drift;
}

// The indices of the rows listed in descending order of the mode's key, with each row's
// resident size read through `memory`.
template <typename Memory>
std::vector<std::size_t> listedRows(const std::vector<ProcInfo>& processes, SortMode mode,
                                    std::size_t limit, Memory memory) {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const ProcInfo& p = processes[i];
        // Comparisons are false for NaN, so a NaN figure never passes its test.
        if (busy(p) || memory(p) >= largeFrom) rows.push_back(i);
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

// By memory, the rows that may be listed once their resident sizes are known exactly, when
// the sizes at hand are the quick counts: indices into `processes`, in listing order by the
// quick figures. A row may be listed unless `limit` surely active rows are surely larger.
std::vector<std::size_t> memoryCandidates(const std::vector<ProcInfo>& processes,
                                          std::size_t limit) {
    const auto surelyActive = [](const ProcInfo& p) { return busy(p) || quickLow(p) >= largeFrom; };

    // Every row that may be active, in listing order by what is certain of its key.
    const auto rows = listedRows(processes, SortMode::memory, processes.size(), quickHigh);
    std::vector<std::uint64_t> sureLows;
    for (const std::size_t i : rows)
        if (surelyActive(processes[i])) sureLows.push_back(quickLow(processes[i]));
    std::uint64_t bar = 0;
    if (sureLows.size() >= limit && limit > 0) {
        std::nth_element(sureLows.begin(), sureLows.begin() + (limit - 1), sureLows.end(),
                         std::greater<>());
        bar = sureLows[limit - 1];
    }
    std::vector<std::size_t> candidates;
    for (const std::size_t i : rows)
        if (quickHigh(processes[i]) >= bar) candidates.push_back(i);
    return candidates;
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

std::vector<std::size_t> readListingMemory(std::vector<ProcInfo>& processes, SortMode mode,
                                           std::size_t limit,
                                           const std::function<void(ProcInfo&)>& readExact) {
    if (mode == SortMode::memory) {
        // The order itself depends on the exact sizes: every candidate is read.
        const auto candidates = memoryCandidates(processes, limit);
        for (const std::size_t i : candidates) readExact(processes[i]);
        return candidates;
    }
    // CPU and disk keys are exact, so the listing order is known before any size is read:
    // each row is read in turn (a listed row shows its exact size), and a row whose exact
    // size is large is as surely listed as a busy one.
    const auto rows = listedRows(processes, mode, processes.size(), quickHigh);
    std::vector<std::size_t> read;
    std::size_t listed = 0;
    for (const std::size_t i : rows) {
        if (listed >= limit) break;
        readExact(processes[i]);
        read.push_back(i);
        if (busy(processes[i]) || processes[i].memory.value_or(0) >= largeFrom) ++listed;
    }
    return read;
}

}  // namespace zorvik
