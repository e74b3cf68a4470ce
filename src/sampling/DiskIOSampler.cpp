#include "sampling/DiskIOSampler.h"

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
    Totals current;
    for (const auto& device : *devices) {
        current.read += device.bytesRead;
        current.write += device.bytesWritten;
    }

    DiskIOSample result;
    if (previousTime_ != 0 && previousBytes_) {
        const double elapsed =
            now > previousTime_ ? static_cast<double>(now - previousTime_) / 1e9 : 0.0;
        // A total that shrank (a disk went away) has no meaningful rate: report 0 for
        // that interval rather than a wrapped, enormous figure.
        auto rate = [elapsed](std::uint64_t after, std::uint64_t before) {
            return elapsed > 0 && after >= before ? static_cast<double>(after - before) / elapsed
                                                  : 0.0;
        };
        result.readPerSec = rate(current.read, previousBytes_->read);
        result.writePerSec = rate(current.write, previousBytes_->write);
    }
    previousBytes_ = current;
    previousTime_ = now;
    return result;
}

}  // namespace zorvik
