#pragma once

#include <cstdint>
#include <vector>

#include "platform/Host.h"

namespace zorvik {

struct CPUSample {
    double total = 0;           // overall busy percentage, 0..100, tick-weighted
    std::vector<double> cores;  // one busy percentage per processor, kernel order
};

// Busy share of every processor between two consecutive calls.
class CPUSampler final {
  public:
    explicit CPUSampler(platform::Host& host) : host_(host) {}
    CPUSample sample();

  private:
    platform::Host& host_;
    std::vector<std::uint32_t> previous_;  // user, system, idle, nice per processor
};

}  // namespace zorvik
