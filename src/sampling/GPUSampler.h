#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/Host.h"

namespace zorvik {

// Utilisation of the busiest graphics accelerator, or absent when none reports a figure.
class GPUSampler final {
  public:
    static constexpr std::array<std::string_view, 4> utilKeys = {
        "Device Utilization %", "Renderer Utilization %", "Tiler Utilization %", "GPU Busy"};

    explicit GPUSampler(platform::Host& host) : host_(host) {}
    std::optional<double> sample();

  private:
    platform::Host& host_;
};

}  // namespace zorvik
