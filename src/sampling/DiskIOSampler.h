#pragma once

#include <cstdint>
#include <optional>

#include "platform/Host.h"

namespace zorvik {

struct DiskIOSample {
    double readPerSec = 0;
    double writePerSec = 0;
};

// Bytes per second read and written by all disks together since the previous call.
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
    std::optional<Totals> previousBytes_;
    std::uint64_t previousTime_ = 0;
};

}  // namespace zorvik
