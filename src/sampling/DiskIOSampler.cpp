#include "sampling/DiskIOSampler.h"

#include <utility>

namespace zorvik {

DiskIOSample DiskIOSampler::sample() {
    const auto devices = host_.blockDeviceCounters();
    const std::uint64_t now = host_.monotonicNanos();
    if (!devices) {
        // The counters could not be read at all. Measuring the next good read against (0, 0)
        // would report every byte since boot as one interval's traffic, so start afresh.
        previousBytes_.reset();
        previousTime_ = now;
        return {};
    }
    std::map<std::string, Totals, std::less<>> current;
    for (const auto& device : *devices)
        current[device.name] = {device.bytesRead, device.bytesWritten};

    DiskIOSample result;
    if (previousTime_ != 0 && previousBytes_ && now > previousTime_) {
        const double elapsed = static_cast<double>(now - previousTime_) / 1e9;
        // Growth of the disks seen in both reads. A counter that went back (a driver that
        // started over) adds nothing for that interval.
        std::uint64_t read = 0;
        std::uint64_t written = 0;
        for (const auto& [name, totals] : current) {
            const auto before = previousBytes_->find(name);
            if (before == previousBytes_->end()) continue;
            if (totals.read >= before->second.read) read += totals.read - before->second.read;
            if (totals.write >= before->second.write)
                written += totals.write - before->second.write;
        }
        result.readPerSec = static_cast<double>(read) / elapsed;
        result.writePerSec = static_cast<double>(written) / elapsed;
    }
    previousBytes_ = std::move(current);
    previousTime_ = now;
    return result;
}

}  // namespace zorvik
