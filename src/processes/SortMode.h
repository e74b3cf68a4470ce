#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace zorvik {

// The keys the process list can be ordered by, in the order the sort control shows them.
enum class SortMode { cpu, memory, disk };

inline constexpr std::array<SortMode, 3> allSortModes = {SortMode::cpu, SortMode::memory,
                                                         SortMode::disk};

// The label of a mode; also its identity.
constexpr std::string_view rawValue(SortMode mode) {
    switch (mode) {
        case SortMode::cpu:
            return "CPU";
        case SortMode::memory:
            return "Память";
        case SortMode::disk:
            return "Диск";
    }
    return "CPU";
}

// Exactly the three labels, case-sensitive; anything else is absent.
constexpr std::optional<SortMode> sortModeFromRawValue(std::string_view text) {
    for (auto mode : allSortModes)
        if (rawValue(mode) == text) return mode;
    return std::nullopt;
}

}  // namespace zorvik
