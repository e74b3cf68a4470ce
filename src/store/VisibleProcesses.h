#pragma once

#include <cstddef>
#include <vector>

#include "processes/ProcInfo.h"
#include "processes/SortMode.h"

namespace zorvik {

// The rows the panel lists: active processes (CPU ≥ 0.1 %, memory ≥ 8 MiB or disk ≥ 4 KiB/s)
// in descending order of the chosen key, ties and NaN keys in scanner order, at most `limit`.
std::vector<ProcInfo> selectVisibleProcesses(const std::vector<ProcInfo>& processes, SortMode mode,
                                             std::size_t limit);

// The rows that may be listed once their resident sizes are known exactly, when the sizes
// at hand are the kernel's quick counts (which drift from the exact ones by a bounded
// amount): indices into `processes`, in listing order by the quick figures.
std::vector<std::size_t> listingCandidates(const std::vector<ProcInfo>& processes, SortMode mode,
                                           std::size_t limit);

}  // namespace zorvik
