#pragma once

#include <cstdint>

#include "platform/Host.h"
#include "sampling/CPUSampler.h"
#include "sampling/DiskIOSampler.h"
#include "sampling/FigureSource.h"
#include "sampling/GPUSampler.h"
#include "sampling/MemorySampler.h"
#include "sampling/VolumeSampler.h"

namespace zorvik {

// This machine's figures from its own readers, at once. Processors, memory and disks every
// reading; the accelerators on the first and then every other one; the volume on readings
// 1, 11, 21, … and on every reading while no capacity is known.
class LocalFigureSource final : public FigureSource {
  public:
    explicit LocalFigureSource(platform::Host& host);

    void read(Deliver deliver) override;

  private:
    CPUSampler cpuSampler_;
    GPUSampler gpuSampler_;
    MemorySampler memorySampler_;
    VolumeSampler volumeSampler_;
    DiskIOSampler diskIOSampler_;
    std::int64_t readings_ = 0;
    bool capacityKnown_ = false;
};

}  // namespace zorvik
