/*
 * Runs the samplers in turn and hands their combined figures to the callback before returning,
 * with a running count of readings deciding when the accelerators and the volume are skipped.
 */
#include "sampling/LocalFigureSource.h"

namespace zorvik {

LocalFigureSource::LocalFigureSource(platform::Host& host)
    : cpuSampler_(host),
      gpuSampler_(host),
      memorySampler_(host),
      volumeSampler_(host),
      diskIOSampler_(host) {}

void LocalFigureSource::read(Deliver deliver) {
    MachineFigures figures;
    auto cpu = cpuSampler_.sample();
    figures.cpu = cpu.total;
    figures.cpuCores = std::move(cpu.cores);

    const std::int64_t n = ++readings_;
    // Readings 1, 2, 4 and 6 look at the accelerators; 3 and 5 leave the figure absent.
    figures.gpuRead = n == 1 || n % 2 == 0;
    if (figures.gpuRead) figures.gpu = gpuSampler_.sample();

    const auto memory = memorySampler_.sample();
    figures.memory = MachineFigures::Memory{memory.used, memory.total};

    figures.volumeRead = n % 10 == 1 || !capacityKnown_;
    if (figures.volumeRead) {
        const auto volume = volumeSampler_.sample();
        figures.volume = MachineFigures::Volume{volume.total, volume.free};
        // A zero total makes the very next reading try again, even after an earlier one succeeded.
        capacityKnown_ = volume.total != 0;
    }

    const auto disk = diskIOSampler_.sample();
    figures.disk = MachineFigures::Disk{disk.readPerSec, disk.writePerSec};
    deliver(std::move(figures));
}

}  // namespace zorvik
