#pragma once

#include <cstdint>

#include "platform/Host.h"

namespace zorvik {

struct MemorySample {
    std::uint64_t used = 0;   // bytes in use, never more than total
    std::uint64_t total = 0;  // installed bytes
};

// Physical memory in use: active + wired + compressor-held pages.
class MemorySampler final {
  public:
    explicit MemorySampler(platform::Host& host) : host_(host) {}
    MemorySample sample();

  private:
    platform::Host& host_;
};

}  // namespace zorvik
