#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace zorvik {

// One row of the process list. Identity is the pid; equality covers every field.
struct ProcInfo {
    std::int32_t pid = 0;
    std::string name;
    std::optional<std::string> path;
    bool isSystem = false;
    double cpu = 0;  // percent of one processor; may exceed 100
    std::optional<std::uint64_t> memory;
    std::optional<double> diskPerSec;
    // When the process started, in clock ticks after boot: with the pid, tells the process
    // apart from a later one that reuses its pid. 0 when unknown.
    std::uint64_t startTime = 0;

    std::int32_t id() const { return pid; }
    friend bool operator==(const ProcInfo&, const ProcInfo&) = default;
};

}  // namespace zorvik

template <>
struct std::hash<zorvik::ProcInfo> {
    std::size_t operator()(const zorvik::ProcInfo& p) const noexcept;
};
