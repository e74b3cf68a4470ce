#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "processes/SortMode.h"

namespace zorvik {

// One group of another machine's processes as its process exporter counts them: the
// processes that share a name (or whatever else the exporter groups them by). A figure not
// known soundly is absent.
struct ProcessGroup {
    std::string name;
    std::optional<std::uint32_t> count;   // processes in the group
    std::optional<double> cpu;            // percent of one processor; may exceed 100
    std::optional<std::uint64_t> memory;  // resident bytes
    std::optional<double> diskPerSec;     // read and written together
    friend bool operator==(const ProcessGroup&, const ProcessGroup&) = default;
};

// One reading of another machine's process groups: the groups, or, with none, why not (the
// line the panel shows in the list's place). Both empty: nothing has been read yet.
struct ProcessGroups {
    std::vector<ProcessGroup> rows;
    std::string absence;
    friend bool operator==(const ProcessGroups&, const ProcessGroups&) = default;
};

// The groups in descending order of the chosen key, those without it last, ties by name;
// at most `limit`.
std::vector<ProcessGroup> sortedGroups(std::vector<ProcessGroup> groups, SortMode mode,
                                       std::size_t limit);

// "1 процесс", "2 процесса", "5 процессов", "21 процесс": the count with the noun in the
// form Russian gives it.
std::string processCountText(std::uint64_t count);

}  // namespace zorvik
