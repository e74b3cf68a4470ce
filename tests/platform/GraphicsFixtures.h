#pragma once

// Graphics cards in a fixture tree, laid out as sysfs does, and a scripted stand-in for
// NVIDIA's management library.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/TempTree.h"
#include "platform/linux/NvmlLibrary.h"

namespace zorvik::testing {

// A PCI graphics device at `address` bound to `driver`, with its DRM card, laid out as
// sysfs does: /sys/class/drm/cardN -> the card under the device, cardN/device -> the
// device, the device's driver link, and the driver's link back to the device.
inline void addCard(const TempTree& tree, const std::string& card, const std::string& address,
                    const std::string& driver, const std::string& runtimeStatus) {
    const std::string device = "sys/devices/pci0000:00/" + address;
    tree.write(device + "/power/runtime_status", runtimeStatus + "\n");
    tree.write(device + "/vendor", driver == "nvidia" ? "0x10de\n" : "0x8086\n");
    tree.link("../../../bus/pci/drivers/" + driver, device + "/driver");
    for (const char* file : {"bind", "unbind", "new_id", "uevent"})
        tree.write("sys/bus/pci/drivers/" + driver + "/" + file, "");
    tree.link("../../../../devices/pci0000:00/" + address,
              "sys/bus/pci/drivers/" + driver + "/" + address);
    tree.makeDirectory(device + "/drm/" + card + "/power");
    tree.link("../../../" + address, device + "/drm/" + card + "/device");
    tree.link("../../devices/pci0000:00/" + address + "/drm/" + card, "sys/class/drm/" + card);
    tree.makeDirectory(device + "/drm/" + card + "/" + card + "-eDP-1");
    tree.link("../../devices/pci0000:00/" + address + "/drm/" + card + "/" + card + "-eDP-1",
              "sys/class/drm/" + card + "-eDP-1");
}

inline void setRuntimeStatus(const TempTree& tree, const std::string& address,
                             const std::string& status) {
    tree.write("sys/devices/pci0000:00/" + address + "/power/runtime_status", status + "\n");
}

struct NvmlLog {
    int initialised = 0;
    int shutdowns = 0;
    bool available = true;
    std::vector<std::string> asked;
    std::map<std::string, unsigned> busy;
    bool open() const { return initialised > shutdowns; }
};

class ScriptedNvml final : public platform::NvmlLibrary {
  public:
    explicit ScriptedNvml(std::shared_ptr<NvmlLog> log) : log_(std::move(log)) {}
    bool initialise() override {
        if (!log_->available) return false;
        ++log_->initialised;
        return true;
    }
    void shutdown() override { ++log_->shutdowns; }
    std::optional<unsigned> utilisation(const std::string& address) override {
        EXPECT_TRUE(log_->open()) << "asked outside a session";
        log_->asked.push_back(address);
        const auto found = log_->busy.find(address);
        if (found == log_->busy.end()) return std::nullopt;
        return found->second;
    }

  private:
    std::shared_ptr<NvmlLog> log_;
};

}  // namespace zorvik::testing
