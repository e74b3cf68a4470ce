#pragma once

#include <memory>
#include <optional>
#include <string>

namespace zorvik::platform {

// The few entry points of the NVIDIA Management Library the GPU figure needs. The system's
// library is loaded on the first initialise(); tests put a scripted one in its place.
class NvmlLibrary {
  public:
    virtual ~NvmlLibrary() = default;
    // Starts a session; false when the library is absent or refuses.
    virtual bool initialise() = 0;
    // Ends the session, so that the driver may let idle cards sleep.
    virtual void shutdown() = 0;
    // The busy percentage of the card at a PCI address such as "0000:01:00.0".
    virtual std::optional<unsigned> utilisation(const std::string& pciAddress) = 0;
};

// The system's libnvidia-ml.so.1, opened on first use and kept for the run.
std::unique_ptr<NvmlLibrary> systemNvml();

}  // namespace zorvik::platform
