#pragma once

// What the panel shows, decided without any widget: the tiles' texts, levels and tints, the
// process rows' figures and colours, the captions and chips of the sort mode, the row's menu.
// The widgets only draw these.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "processes/ProcInfo.h"
#include "processes/SortMode.h"

namespace zorvik {

class MonitorStore;

// The colours the panel uses, by role; the toolkit maps them to real colours.
enum class ColorRole { clear, primary, secondary, tertiary, red, orange, green, blue, purple };

// A role at an opacity (1 = opaque).
struct Tint {
    ColorRole role = ColorRole::clear;
    double opacity = 1.0;
    friend bool operator==(const Tint&, const Tint&) = default;
};

// ---- Metric tiles ----------------------------------------------------------------------

// The store's figures the tiles are made of, plus the processor count the system reports.
// An absent figure is unknown: its tile reads "—".
struct MetricFigures {
    std::optional<double> cpu = 0.0;
    std::size_t coreCount = 0;  // entries of the per-processor list
    long processorsOnline = 0;
    std::optional<double> gpu;
    std::optional<double> ramPercent = 0.0;
    std::uint64_t ramUsed = 0;
    std::uint64_t ramTotal = 0;
    std::optional<double> ssdPercent = 0.0;
    std::uint64_t ssdFree = 0;
};

// `processorsOnline`: this machine's count, for a store that shows this machine.
MetricFigures metricFigures(const MonitorStore& store, long processorsOnline);

struct TileContent {
    std::string title;
    std::string value;
    std::string detail;
    double fraction = 0;  // the level in percent, 0 to 100 (not clamped)
    ColorRole tint = ColorRole::blue;
    friend bool operator==(const TileContent&, const TileContent&) = default;
};

// CPU, GPU, ОЗУ, SSD, in that order.
std::array<TileContent, 4> metricTiles(const MetricFigures& figures);

// A whole-number percentage: "37%" for 37.4, "100%" for 99.6.
std::string wholePercent(double value);

// The share of the bar's width that the level fills: level / 100 clamped to 0…1
// (a level that is not a number fills nothing).
double barFill(double fraction);

// Red from 90, orange from 75, else the tile's tint. Tested on the unclamped level.
ColorRole barColor(double fraction, ColorRole tint);

// ---- Process list ---------------------------------------------------------------------

// Third column caption: "ДИСК" in disk mode, otherwise "ПАМЯТЬ".
std::string secondColumnCaption(SortMode mode);

struct ChipStyle {
    bool semibold = false;
    ColorRole text = ColorRole::secondary;
    Tint background;
    friend bool operator==(const ChipStyle&, const ChipStyle&) = default;
};

ChipStyle chipStyle(SortMode chip, SortMode current);

// ---- Process row ----------------------------------------------------------------------

struct RowFigures {
    std::string cpu;  // the CPU share, "12,3%"
    ColorRole cpuColor = ColorRole::primary;
    std::string second;  // memory or disk rate by mode, or "—"
    std::string pid;     // "PID 123"
    bool systemMarker = false;
    friend bool operator==(const RowFigures&, const RowFigures&) = default;
};

RowFigures rowFigures(const ProcInfo& process, SortMode mode);

// Red from 90, orange from 40, tested on the unrounded share.
ColorRole cpuColor(double cpu);

// Memory in cpu and memory mode; the disk rate in disk mode from 512 B/s; else "—".
std::string secondFigure(const ProcInfo& process, SortMode mode);

inline constexpr const char* systemMarkerText = "· система";

// "Завершить «name»?"
std::string confirmationQuestion(const std::string& name);

// Red while confirming, a faint highlight while hovered, else nothing.
Tint rowBackground(bool hovering, bool confirming);

// Red while hovered, else the secondary colour at half strength.
Tint killButtonTint(bool hovering);

// The row's context menu, in order.
enum class RowMenuItem { forceKill, separator, copyPid, reveal };
std::vector<RowMenuItem> rowMenuItems(const ProcInfo& process);
std::string rowMenuText(RowMenuItem item);

// Exactly the pid's decimal digits.
std::string pidClipboardText(std::int32_t pid);

// ---- What screen readers read ---------------------------------------------------------

// "CPU: 25%, 2 ядра"; a value shown as "—" is left out: "GPU: недоступно".
std::string tileAccessibleName(const TileContent& tile);
// "Диск: чтение 12 КБ/с, запись 3 МБ/с"
std::string diskAccessibleName(const std::string& read, const std::string& write);
// "firefox, PID 1234": what a screen reader names the row by; ", системный" for a system
// process. It stays while the figures change, so a reader does not read the row again at
// every scan.
std::string rowAccessibleName(const ProcInfo& process);
// "CPU 12%, память 240 МБ": the row's figures in the order shown, the CPU share in whole
// percents (a reader hears a change only when it moves by a whole step), the second figure
// named by the mode ("диск 1,2 МБ/с") and left out when it is "—".
std::string rowAccessibleDescription(const ProcInfo& process, SortMode mode);
// "Завершить «firefox»"
std::string killButtonName(const std::string& name);

// ---- Toast ----------------------------------------------------------------------------

Tint toastBackground(bool isError);

}  // namespace zorvik
