/*
 * Reads a card's busy percentage through a library looked up at run time, so the program also
 * starts where it is absent. initialise() resolves four functions into pointers, then opens the
 * session. utilisation() and shutdown() go through those pointers and do nothing while they are
 * null, so initialise() must come first.
 */
#include "platform/linux/NvmlLibrary.h"

#include <dlfcn.h>

namespace zorvik::platform {

namespace {

// From the library's public documentation: results are ints (0 = success), devices opaque
// handles, utilisation two unsigned percentages.
struct NvmlUtilization {
    // The library fills this struct through a pointer, so field order and types must stay as they
    // are.
    unsigned int gpu;
    unsigned int memory;
};
using NvmlDevice = void*;

class SystemNvml final : public NvmlLibrary {
  public:
    bool initialise() override { return load() && init_() == 0; }

    void shutdown() override {
        if (shutdown_) shutdown_();
    }

    std::optional<unsigned> utilisation(const std::string& pciAddress) override {
        if (!handleByBusId_ || !utilization_) return std::nullopt;
        NvmlDevice device = nullptr;
        NvmlUtilization rates{};
        // The lookup must succeed first: it supplies the handle the second call reads.
        if (handleByBusId_(pciAddress.c_str(), &device) != 0 || utilization_(device, &rates) != 0) {
            return std::nullopt;
        }
        return rates.gpu;
    }

  private:
    // Opens the library once; an absent library is not looked for again.
    bool load() {
        if (tried_) return init_ != nullptr;
        tried_ = true;
        void* library = ::dlopen("libnvidia-ml.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) return false;
        auto symbol = [library](const char* name) { return ::dlsym(library, name); };
        auto init = reinterpret_cast<int (*)()>(symbol("nvmlInit_v2"));
        shutdown_ = reinterpret_cast<int (*)()>(symbol("nvmlShutdown"));
        handleByBusId_ = reinterpret_cast<int (*)(const char*, NvmlDevice*)>(
            symbol("nvmlDeviceGetHandleByPciBusId_v2"));
        utilization_ = reinterpret_cast<int (*)(NvmlDevice, NvmlUtilization*)>(
            symbol("nvmlDeviceGetUtilizationRates"));
        if (!init || !shutdown_ || !handleByBusId_ || !utilization_) {
            ::dlclose(library);
            // dlclose may unmap the code these point to; left set, they would pass the null checks
            // in shutdown() and utilisation().
            shutdown_ = nullptr;
            handleByBusId_ = nullptr;
            utilization_ = nullptr;
            return false;
        }
        // Set last: a non-null init_ tells later calls that all four symbols were found.
        init_ = init;
        return true;
    }

    bool tried_ = false;
    int (*init_)() = nullptr;
    int (*shutdown_)() = nullptr;
    int (*handleByBusId_)(const char*, NvmlDevice*) = nullptr;
    int (*utilization_)(NvmlDevice, NvmlUtilization*) = nullptr;
};

}  // namespace

std::unique_ptr<NvmlLibrary> systemNvml() {
    return std::make_unique<SystemNvml>();
}

}  // namespace zorvik::platform
