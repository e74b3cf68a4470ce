#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "processes/ProcInfo.h"
#include "processes/SortMode.h"

namespace zorvik {

// The rows the panel lists: active processes (CPU ≥ 0.1 %, memory ≥ 8 MiB or disk ≥ 4 KiB/s)
// in descending order of the chosen key, ties and NaN keys in scanner order, at most `limit`.
std::vector<ProcInfo> selectVisibleProcesses(const std::vector<ProcInfo>& processes, SortMode mode,
                                             std::size_t limit);

// The scan's resident sizes are the kernel's quick counts, which drift from the exact ones by
// a bounded amount. Gives the rows that may be listed their exact resident sizes, through
// `readExact` (which replaces the row's quick count, or leaves it when the process is gone),
// and returns the rows read. By CPU or disk the rows are read in listing order and the reading
// stops as soon as `limit` rows are surely listed, counting a row listed by its exact size too; by
// memory all the candidates are read. Either way the rows listed afterwards, and their figures, are
// those that reading every row's exact size would give.
std::vector<std::size_t> readListingMemory(std::vector<ProcInfo>& processes, SortMode mode,
                                           std::size_t limit,
                                           const std::function<void(ProcInfo&)>& readExact);

}  // namespace zorvik
