#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Host.h"
#include "platform/linux/NvmlLibrary.h"

namespace zorvik::platform {

// The utilisation of every graphics card under a root directory (normally "/"), read from
// sysfs and, for NVIDIA's driver, through its management library. Cards in runtime
// suspend read as idle without being touched. Intel cards give idle residency counters,
// so this keeps each counter's last reading between calls; the NVML session is kept open
// only while an NVIDIA card is awake.
class GraphicsCards final {
  public:
    // `nvml` may be null: then NVIDIA cards have no figure.
    GraphicsCards(std::string root, std::unique_ptr<NvmlLibrary> nvml);
    ~GraphicsCards();
    GraphicsCards(const GraphicsCards&) = delete;
    GraphicsCards& operator=(const GraphicsCards&) = delete;

    // One map per card; absent when the card list could not be read. `now` is the
    // monotonic clock in nanoseconds.
    std::optional<std::vector<AcceleratorStatistics>> read(std::uint64_t now);

  private:
    struct Reading {
        std::uint64_t idleMillis = 0;
        std::uint64_t at = 0;
    };

    // The Intel busy share over the interval since the previous read, from the card's idle
    // residency counters (the busiest GT wins); absent without two good readings. The
    // counters read now go into `readings`.
    std::optional<double> intelBusy(const std::string& card, std::uint64_t now,
                                    std::map<std::string, Reading>& readings);
    void readNvidia(std::vector<AcceleratorStatistics>& result);

    std::string root_;
    std::unique_ptr<NvmlLibrary> nvml_;
    bool nvmlOpen_ = false;
    std::map<std::string, Reading> previous_;  // by counter path
};

}  // namespace zorvik::platform
