/*
 * Ranks process groups by a chosen figure, largest first, cut to a limit, and words a process
 * count with the Russian noun form it needs.
 */
#include "sampling/ProcessGroups.h"

#include <algorithm>

namespace zorvik {

namespace {

std::optional<double> key(const ProcessGroup& group, SortMode mode) {
    switch (mode) {
        case SortMode::cpu:
            return group.cpu;
        case SortMode::memory:
            if (!group.memory) return std::nullopt;
            return static_cast<double>(*group.memory);
        case SortMode::disk:
            return group.diskPerSec;
    }
    return std::nullopt;
}

}  // namespace

std::vector<ProcessGroup> sortedGroups(std::vector<ProcessGroup> groups, SortMode mode,
                                       std::size_t limit) {
    std::stable_sort(groups.begin(), groups.end(),
                     [mode](const ProcessGroup& a, const ProcessGroup& b) {
                         const auto ka = key(a, mode), kb = key(b, mode);
                         // A group whose figure is absent sorts below one that has it, even a
                         // zero.
                         if (ka.has_value() != kb.has_value()) return ka.has_value();
                         if (ka && *ka != *kb) return *ka > *kb;
                         // Equal or both absent figures fall back to the name; same-named groups
                         // keep their incoming order, as the sort is stable.
                         return a.name < b.name;
                     });
    // Unguarded, resize would pad a shorter list with blank groups.
    if (groups.size() > limit) groups.resize(limit);
    return groups;
}

std::string processCountText(std::uint64_t count) {
    const std::uint64_t lastTwo = count % 100, last = count % 10;
    const char* noun = "процессов";
    // Endings 11 to 14 ignore the last digit: 111 keeps "процессов", while 21 gives "процесс" and
    // 22 "процесса".
    if (lastTwo < 11 || lastTwo > 14) {
        if (last == 1) noun = "процесс";
        if (last >= 2 && last <= 4) noun = "процесса";
    }
    return std::to_string(count) + " " + noun;
}

}  // namespace zorvik
