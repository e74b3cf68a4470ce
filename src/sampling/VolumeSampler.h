#pragma once

#include <cstdint>

#include "platform/Host.h"

namespace zorvik {

struct VolumeSample {
    std::uint64_t total = 0;  // capacity in bytes; 0 when nothing could be read
    std::uint64_t free = 0;   // bytes available
};

// Capacity of the startup volume, from the primary source or, failing that, the fallback.
class VolumeSampler final {
  public:
    explicit VolumeSampler(platform::Host& host) : host_(host) {}
    VolumeSample sample();

  private:
    platform::Host& host_;
};

}  // namespace zorvik
