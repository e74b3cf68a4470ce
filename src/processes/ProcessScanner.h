#pragma once

#include <vector>

#include "platform/Host.h"
#include "processes/ProcInfo.h"

namespace zorvik {

// Builds the full process list with CPU share, memory and disk rate per process, from the
// kernel's process table and counters and from a cached ps snapshot.
// Not thread-safe: the store calls sample() from one background queue, one scan at a time.
class ProcessScanner final {
public:
    explicit ProcessScanner(platform::Host& host);
    std::vector<ProcInfo> sample();

private:
    platform::Host& host_;
};

}  // namespace zorvik
