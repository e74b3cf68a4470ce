#include "sampling/DiskIOSampler.h"

namespace zorvik {

DiskIOSample DiskIOSampler::sample() {
    Totals current;
    if (const auto devices = host_.blockDeviceCounters()) {
        for (const auto& device : *devices) {
            current.read += device.bytesRead;
            current.write += device.bytesWritten;
        }
    }
    const std::uint64_t now = host_.monotonicNanos();

    DiskIOSample result;
    if (previousTime_ != 0 && previousBytes_) {
        const double elapsed = static_cast<double>(now - previousTime_) / 1e9;
        // A total that shrank (a disk went away) has no meaningful rate: report 0 for
        // that interval rather than a wrapped, enormous figure.
        auto rate = [elapsed](std::uint64_t now, std::uint64_t before) {
            return elapsed > 0 && now >= before ? static_cast<double>(now - before) / elapsed : 0.0;
        };
        result.readPerSec = rate(current.read, previousBytes_->read);
        result.writePerSec = rate(current.write, previousBytes_->write);
    }
    previousBytes_ = current;
    previousTime_ = now;
    return result;
}

}  // namespace zorvik
