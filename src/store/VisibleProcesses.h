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

}  // namespace zorvik
