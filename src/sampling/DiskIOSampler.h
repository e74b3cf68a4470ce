#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "platform/Host.h"

namespace zorvik {

struct DiskIOSample {
    double readPerSec = 0;
    double writePerSec = 0;
};

// Bytes per second read and written by all disks together since the previous call. Each
// disk is measured against its own previous counters: a disk that is new to the set, or
// back after missing from a read, only sets its baseline.
class DiskIOSampler final {
  public:
    explicit DiskIOSampler(platform::Host& host) : host_(host) {}
    DiskIOSample sample();

  private:
    struct Totals {
        std::uint64_t read = 0;
        std::uint64_t write = 0;
    };
    platform::Host& host_;
    std::optional<std::map<std::string, Totals, std::less<>>> previousBytes_;  // per disk
    std::uint64_t previousTime_ = 0;
};

}  // namespace zorvik
