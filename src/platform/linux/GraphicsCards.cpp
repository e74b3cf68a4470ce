#include "platform/linux/GraphicsCards.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "platform/linux/SysFiles.h"

namespace zorvik::platform {

namespace {

using namespace files;

constexpr std::uint64_t nanosPerMilli = 1'000'000;

bool isSuspended(const std::string& device) {
    std::array<char, 64> buffer;
    const auto status = readSmall(device + "/power/runtime_status", buffer);
    return status && trim(*status) == "suspended";
}

// The name of the driver bound to a device ("i915", "nvidia"), from its driver link.
std::string driverOf(const std::string& device) {
    std::array<char, 512> target;
    const ssize_t n = ::readlink((device + "/driver").c_str(), target.data(), target.size());
    if (n <= 0) return {};
    const std::string_view path(target.data(), static_cast<std::size_t>(n));
    return std::string(path.substr(path.rfind('/') + 1));
}

// The names that are `prefix` followed by digits ("gt0", "tile1"), in numeric order.
std::vector<std::string> numbered(std::vector<std::string> names, std::string_view prefix) {
    std::erase_if(names, [prefix](const std::string& name) {
        return !startsWith(name, prefix) ||
               !allDigits(std::string_view(name).substr(prefix.size()));
    });
    std::ranges::sort(names, [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return names;
}

// The entries of a directory named `prefix` followed by digits, in numeric order.
std::vector<std::string> numbered(const std::string& directory, std::string_view prefix) {
    return numbered(directoryEntries(directory).value_or(std::vector<std::string>{}), prefix);
}

// The idle residency counters (milliseconds) of an Intel card, one per GT: i915 lists
// them under the card as gt/gtN/rc6_residency_ms, older kernels as power/rc6_residency_ms;
// xe under the PCI device as tileN/gtM/gtidle/idle_residency_ms.
std::vector<std::string> idleCounters(const std::string& card) {
    std::vector<std::string> counters;
    for (const auto& gt : numbered(card + "/gt", "gt"))
        counters.push_back(card + "/gt/" + gt + "/rc6_residency_ms");
    const std::string device = card + "/device";
    for (const auto& tile : numbered(device, "tile")) {
        for (const auto& gt : numbered(device + "/" + tile, "gt"))
            counters.push_back(device + "/" + tile + "/" + gt + "/gtidle/idle_residency_ms");
    }
    if (counters.empty()) {
        const std::string legacy = card + "/power/rc6_residency_ms";
        if (::access(legacy.c_str(), F_OK) == 0) counters.push_back(legacy);
    }
    return counters;
}

}  // namespace

GraphicsCards::GraphicsCards(std::string root, std::unique_ptr<NvmlLibrary> nvml)
    : root_(std::move(root)), nvml_(std::move(nvml)) {}

GraphicsCards::~GraphicsCards() {
    if (nvmlOpen_) nvml_->shutdown();
}

std::optional<std::vector<AcceleratorStatistics>> GraphicsCards::read(std::uint64_t now) {
    const std::string drmDir = root_ + "/sys/class/drm";
    bool missing = false;
    auto names = directoryEntries(drmDir, &missing);
    if (!names && !missing) return std::nullopt;

    std::vector<AcceleratorStatistics> result;
    std::map<std::string, Reading> readings;
    // Cards only ("card0"), not their connectors ("card0-DP-1").
    for (const auto& name :
         numbered(std::move(names).value_or(std::vector<std::string>{}), "card")) {
        const std::string card = drmDir + "/" + name;
        const std::string device = card + "/device";
        if (driverOf(device) == "nvidia") continue;  // read below, through NVML
        AcceleratorStatistics statistics;
        // A card in runtime suspend would be woken by reading its counters: it is idle.
        // Its idle counters are not kept, so the interval after it wakes starts afresh.
        if (isSuspended(device)) {
            statistics.emplace("GPU Busy", 0.0);
            result.push_back(std::move(statistics));
            continue;
        }
        std::array<char, 64> buffer;
        if (const auto busy = readSmall(device + "/gpu_busy_percent", buffer)) {
            if (const auto percent = parseCount(trim(*busy)))
                statistics.emplace("GPU Busy", static_cast<double>(*percent));
        }
        if (const auto busy = intelBusy(card, now, readings))
            statistics.emplace("Renderer Utilization %", *busy);
        result.push_back(std::move(statistics));
    }
    previous_ = std::move(readings);

    readNvidia(result);
    return result;
}

std::optional<double> GraphicsCards::intelBusy(const std::string& card, std::uint64_t now,
                                               std::map<std::string, Reading>& readings) {
    std::optional<double> busiest;
    for (const auto& counter : idleCounters(card)) {
        std::array<char, 64> buffer;
        const auto text = readSmall(counter, buffer);
        const auto idle = text ? parseCount(trim(*text)) : std::nullopt;
        if (!idle) continue;  // gone or unreadable: no figure from this GT
        readings[counter] = {*idle, now};
        const auto before = previous_.find(counter);
        // A counter that went back (the driver started over) or no time passed: no figure
        // for this interval; the new reading is the next one's baseline.
        if (before == previous_.end() || *idle < before->second.idleMillis ||
            now <= before->second.at) {
            continue;
        }
        const double idleNanos =
            static_cast<double>(*idle - before->second.idleMillis) * nanosPerMilli;
        const double idleShare =
            std::min(idleNanos / static_cast<double>(now - before->second.at), 1.0);
        const double busy = 100.0 - idleShare * 100.0;
        busiest = std::max(busiest.value_or(0.0), busy);
    }
    return busiest;
}

void GraphicsCards::readNvidia(std::vector<AcceleratorStatistics>& result) {
    // The PCI devices bound to NVIDIA's driver, by address ("0000:01:00.0").
    const std::string driverDir = root_ + "/sys/bus/pci/drivers/nvidia";
    std::vector<std::string> awake;
    for (const auto& address : directoryEntries(driverDir).value_or(std::vector<std::string>{})) {
        if (address.find(':') == std::string::npos || address.find('.') == std::string::npos)
            continue;  // bind, unbind, new_id, module, …
        if (isSuspended(driverDir + "/" + address)) {
            // Asking the library about a sleeping card would wake it.
            result.push_back({{"Device Utilization %", 0.0}});
            continue;
        }
        awake.push_back(address);
    }
    if (awake.empty()) {
        // With no card awake the session is closed, so that none is kept from sleeping.
        if (nvmlOpen_) nvml_->shutdown();
        nvmlOpen_ = false;
        return;
    }
    if (!nvmlOpen_) nvmlOpen_ = nvml_ && nvml_->initialise();
    if (!nvmlOpen_) return;
    for (const auto& address : awake) {
        if (const auto busy = nvml_->utilisation(address))
            result.push_back({{"Device Utilization %", static_cast<double>(*busy)}});
    }
}

}  // namespace zorvik::platform
