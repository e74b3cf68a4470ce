#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Host.h"
#include "processes/PSSnapshot.h"
#include "processes/ProcInfo.h"
#include "processes/SortMode.h"

namespace zorvik {

// Builds the full process list with CPU share, memory and disk rate per process, from the
// kernel's process table and counters and from a cached ps snapshot.
//
// Rates come from comparing each process's cumulative counters with the previous table
// read, over the time between the two moments that process's counters were read. The
// history is keyed by pid and start time: a pid reused by a new process, or a counter that
// went backwards, starts afresh instead of producing a giant rate. A process with no
// history that started after the previous table read gets its whole life's figures over its
// age. ps fills in only where the kernel gives nothing to compare, and only for processes
// that already ran when ps did.
//
// Not thread-safe: the store calls it from one background queue, one scan at a time.
class ProcessScanner final {
  public:
    // ps output is reused for this long before ps runs again.
    static constexpr std::uint64_t psRefreshInterval = 15'000'000'000;
    // A ps still running after this long is killed; its output is not used, and ps is not
    // run again before psRefreshInterval has passed (on a machine where ps takes that long,
    // trying at every scan would keep a processor busy with it).
    static constexpr std::chrono::nanoseconds psTimeLimit = std::chrono::seconds(3);
    // Counters are compared only when no more than this passed between the end of one table
    // read and the start of the next; after a longer pause (the panel was closed) the scan
    // starts afresh.
    static constexpr std::uint64_t historyLifetime = 5'000'000'000;

    // `program` (the ps to run) is looked up by the host (under its root).
    explicit ProcessScanner(platform::Host& host, std::string program = std::string(psProgram));

    // Without a recent table read to compare with, a scan reads the table twice, this far
    // apart, so that its figures are recent ones.
    static constexpr std::chrono::nanoseconds baselineInterval = std::chrono::milliseconds(250);

    // Every process except pids 0 and 1 and the monitor itself, in kernel table order.
    // Never fails: an unreadable table gives an empty list. Disk rates are read only for the
    // disk order; when the previous read had none, this scan is a first one (two reads).
    // Resident sizes are the kernel's quick counts, and owners are read once per process:
    // see completeListedRow.
    std::vector<ProcInfo> sample(SortMode mode);

    // What a listed row shows exactly: its resident size (the quick count stays when the
    // process is gone) and its owner, read again (a process may take another user's identity
    // after it started).
    void completeListedRow(ProcInfo& row);

    // Runs ps now if its cached output would be too old for a scan `nextScan` from now, so
    // that scan does not wait for ps (which takes long on a busy machine).
    void refreshPSAhead(std::chrono::nanoseconds nextScan);

    // How long from now until ps is due (its cached output turns too old, or a ps cut off
    // for time may run again), when that is within `horizon`: the moment to run it ahead of
    // the next scan, and not a scan early, so that it runs no more often than
    // psRefreshInterval. Zero when it is due already.
    std::optional<std::chrono::nanoseconds> psDueIn(std::chrono::nanoseconds horizon) const;

    // Runs ps once and parses its output; empty when ps cannot start, fails or hangs.
    static PSSnapshot loadPSSnapshot(platform::Host& host,
                                     const std::string& program = std::string(psProgram));

  private:
    // What a process is shown by, found once in its life (and again after it ran another
    // program under another short name).
    struct Naming {
        std::string comm;  // the short name it was found under
        std::string name;
        std::optional<std::string> path;  // the executable's, when it is a file on disk
    };

    // What the previous table read saw of one process.
    struct Record {
        std::uint64_t startTime = 0;  // tells a reused pid apart
        std::int32_t parentPid = 0;
        std::uint64_t cpuTime = 0;
        std::optional<std::uint64_t> diskBytes;
        std::uint64_t readAt = 0;
        // Bytes of reaped children that may still arrive in this process's own counter
        // (a child reaped after this process was read); deducted at the next read only.
        std::uint64_t pendingReapedBytes = 0;
        std::optional<std::uint32_t> owner;  // absent until read
        std::optional<Naming> naming;        // absent until a listing needed it
    };
    using History = std::unordered_map<std::int32_t, Record>;

    struct CachedPS {
        std::uint64_t timestamp = 0;  // when ps was started
        PSSnapshot entries;
    };

    // Reads the table, builds the list when asked to, and keeps the counters as history.
    // The list takes ps's rows from `givenPS`, or from psSnapshot() when none was given.
    std::vector<ProcInfo> scan(bool buildList, std::optional<const CachedPS*> givenPS,
                               bool withDiskBytes);
    // The name and path of one process, from the kernel (see processName).
    Naming nameOf(const platform::ProcessEntry& entry);
    // Whether a table read starting at `now` may compare with the previous one.
    bool followsRecentRead(std::uint64_t now) const;

    // The ps snapshot for this scan: the cached one while younger than 15 s, else a fresh
    // one. An empty result is never cached. Null when there is none.
    const CachedPS* psSnapshot();
    // Runs ps and caches its output unless empty; the snapshot, or null when empty.
    const CachedPS* runPS();
    // Whether the cached snapshot may still be used at `time`.
    bool psCachedFor(std::uint64_t time) const;
    // Whether ps is to run for a scan at `time`: no usable snapshot, and no ps cut off for
    // time within the refresh interval.
    bool psDueAt(std::uint64_t time) const;

    platform::Host& host_;
    std::string psProgram_;
    History history_;
    std::optional<CachedPS> cachedPS_;
    std::optional<std::uint64_t> psCutOffAt_;  // when the last ps killed for time was started
    std::uint64_t previousReadStart_ = 0;      // when the previous table read began; 0 = none
    std::uint64_t previousReadEnd_ = 0;        // when it ended
    bool previousReadHadDisk_ = false;         // whether it read the disk counters
    double tickToNanos_;
};

}  // namespace zorvik
