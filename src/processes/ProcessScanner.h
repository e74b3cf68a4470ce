#pragma once

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>

#include "platform/Host.h"
#include "processes/PSSnapshot.h"
#include "processes/ProcInfo.h"

namespace zorvik {

// Builds the full process list with CPU share, memory and disk rate per process, from the
// kernel's process table and counters and from a cached ps snapshot.
//
// Rates come from comparing each process's cumulative counters with the previous scan.
// The history is keyed by pid and start time: a pid reused by a new process, or a counter
// that went backwards, starts afresh instead of producing a giant rate.
//
// Not thread-safe: the store calls sample() from one background queue, one scan at a time.
class ProcessScanner final {
  public:
    // ps output is reused for this long before ps runs again.
    static constexpr std::uint64_t psRefreshInterval = 15'000'000'000;
    // Counters older than this are not compared with: the next scan starts afresh.
    static constexpr std::uint64_t historyLifetime = 5'000'000'000;

    explicit ProcessScanner(platform::Host& host);

    // Every process except pids 0 and 1 and the monitor itself, in kernel table order.
    // Never fails: an unreadable table gives an empty list.
    std::vector<ProcInfo> sample();

    // Runs ps once and parses its output; empty when ps cannot start or fails.
    static PSSnapshot loadPSSnapshot(platform::Host& host);

  private:
    struct Counter {
        std::uint64_t startTime = 0;  // tells a reused pid apart
        std::uint64_t value = 0;
    };
    using History = std::unordered_map<std::int32_t, Counter>;

    struct CachedPS {
        std::uint64_t timestamp = 0;  // when the snapshot was requested
        PSSnapshot entries;
    };

    // The ps snapshot for a scan at `now`: the cached one while younger than 15 s, else a
    // fresh one, stamped with `now`. An empty result is never cached.
    const PSSnapshot& psSnapshot(std::uint64_t now);

    platform::Host& host_;
    History previousCPUTicks_;
    History previousDiskBytes_;
    std::optional<CachedPS> cachedPS_;
    std::uint64_t previousTimestamp_ = 0;  // 0 = never scanned
    bool seeded_ = false;
    double tickToNanos_;
};

}  // namespace zorvik
