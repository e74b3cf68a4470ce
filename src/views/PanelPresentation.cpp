/*
 * Decides the texts, colours and fill levels of the panel without touching a widget. metricFigures
 * takes a snapshot of the store and metricTiles words it; the row functions do the same for a
 * process, with rowFigures as the base of the accessible texts. The dash "—" is the shared mark of
 * an unknown figure: several functions compare with it to leave out a unit or a phrase, so it must
 * stay the same throughout.
 */
#include "views/PanelPresentation.h"

#include <algorithm>
#include <cmath>

#include "format/Fmt.h"
#include "store/MonitorStore.h"

namespace zorvik {

MetricFigures metricFigures(const MonitorStore& store, long processorsOnline) {
    // The processor count passed in belongs to this machine, so for another one it is 0 and only
    // the store's cores count.
    return MetricFigures{
        .cpu = store.cpu(),
        .coreCount = store.cpuCores().size(),
        .processorsOnline = store.otherMachine() ? 0 : processorsOnline,
        .gpu = store.gpu(),
        .ramPercent = store.ramPercent(),
        .ramUsed = store.ramUsed(),
        .ramTotal = store.ramTotal(),
        .ssdPercent = store.ssdPercent(),
        .ssdFree = store.ssdFree(),
    };
}

std::string wholePercent(double value) {
    // A value that is no figure comes back as the dash alone, which takes no unit.
    std::string text = Fmt::number(value, 0);
    if (text != "—") text += "%";
    return text;
}

std::array<TileContent, 4> metricTiles(const MetricFigures& f) {
    // A negative count would become a huge number in the unsigned cast below.
    const long online = std::max(f.processorsOnline, 0L);
    // The larger count wins: 6 cores in the store and 8 processors online read "8 ядер".
    const auto cores = std::max<std::uint64_t>(f.coreCount, static_cast<std::uint64_t>(online));
    auto percent = [](std::optional<double> value) {
        return value ? wholePercent(*value) : std::string("—");
    };
    // The optional percentage decides for the whole tile: without it the detail is a fixed text,
    // whatever the byte counts hold, and the level 0 leaves the bar empty.
    return {
        TileContent{"CPU", percent(f.cpu), f.cpu ? std::to_string(cores) + " ядер" : "—",
                    f.cpu.value_or(0), ColorRole::blue},
        TileContent{"GPU", percent(f.gpu), f.gpu ? "нагрузка" : "недоступно", f.gpu.value_or(0),
                    ColorRole::purple},
        TileContent{"ОЗУ", percent(f.ramPercent),
                    f.ramPercent ? Fmt::bytes(f.ramUsed) + " / " + Fmt::bytes(f.ramTotal) : "—",
                    f.ramPercent.value_or(0), ColorRole::green},
        TileContent{"SSD", percent(f.ssdPercent),
                    f.ssdPercent ? Fmt::bytes(f.ssdFree) + " свободно" : "—",
                    f.ssdPercent.value_or(0), ColorRole::orange},
    };
}

// Despite its name, `fraction` is a percentage: 45 fills 0.45 of the bar, 150 fills all of it and
// -5 none. NaN is tested first because std::clamp would let it through.
double barFill(double fraction) {
    if (std::isnan(fraction)) return 0;
    return std::clamp(fraction / 100.0, 0.0, 1.0);
}

// The higher limit must be tested first, or 92 would come out orange. Both limits are inclusive,
// and NaN fails both comparisons and keeps the tint.
ColorRole barColor(double fraction, ColorRole tint) {
    if (fraction >= 90) return ColorRole::red;
    if (fraction >= 75) return ColorRole::orange;
    return tint;
}

std::string secondColumnCaption(SortMode mode) {
    return mode == SortMode::disk ? "ДИСК" : "ПАМЯТЬ";
}

ChipStyle chipStyle(SortMode chip, SortMode current) {
    if (chip == current) return {true, ColorRole::primary, {ColorRole::primary, 0.13}};
    return {false, ColorRole::secondary, {ColorRole::clear, 0}};
}

// Orange starts at 40 here, not at 75 as for the bars. An unknown share, held as NaN, stays
// primary.
ColorRole cpuColor(double cpu) {
    if (cpu >= 90) return ColorRole::red;
    if (cpu >= 40) return ColorRole::orange;
    return ColorRole::primary;
}

std::string secondFigure(const ProcInfo& process, SortMode mode) {
    if (mode == SortMode::disk) {
        // Disk rates under 512 read as a dash, like unknown ones. Memory has no such limit: a
        // known 0 is still formatted as a figure.
        if (process.diskPerSec && *process.diskPerSec >= 512)
            return Fmt::speed(*process.diskPerSec);
        return "—";
    }
    if (process.memory) return Fmt::bytes(*process.memory);
    return "—";
}

RowFigures rowFigures(const ProcInfo& process, SortMode mode) {
    return RowFigures{
        .cpu = Fmt::percent(process.cpu),
        .cpuColor = cpuColor(process.cpu),
        .second = secondFigure(process, mode),
        .pid = "PID " + std::to_string(process.pid),
        .systemMarker = process.isSystem,
    };
}

std::string confirmationQuestion(const std::string& name) {
    return "Завершить «" + name + "»?";
}

Tint rowBackground(bool hovering, bool confirming) {
    // Confirming goes before hovering, so the red stays while the pointer is over the row.
    if (confirming) return {ColorRole::red, 0.1};
    if (hovering) return {ColorRole::primary, 0.06};
    return {ColorRole::clear, 0};
}

Tint killButtonTint(bool hovering) {
    if (hovering) return {ColorRole::red, 1.0};
    // An icon at 3:1 against the row in either look: the secondary level itself.
    return {ColorRole::secondary, 1.0};
}

std::vector<RowMenuItem> rowMenuItems(const ProcInfo& process) {
    std::vector<RowMenuItem> items{RowMenuItem::forceKill, RowMenuItem::separator,
                                   RowMenuItem::copyPid};
    // An empty path counts as unknown: there is nothing to reveal, so the menu ends with copying
    // the PID.
    if (process.path && !process.path->empty()) items.push_back(RowMenuItem::reveal);
    return items;
}

std::string rowMenuText(RowMenuItem item) {
    switch (item) {
        case RowMenuItem::forceKill:
            return "Завершить принудительно";
        case RowMenuItem::separator:
            return "";
        case RowMenuItem::copyPid:
            return "Скопировать PID";
        case RowMenuItem::reveal:
            return "Показать в файловом менеджере";
    }
    // Reached only by a value outside the enumerators. With no default case in the switch,
    // compilers can warn when a new item has no text.
    return "";
}

std::string pidClipboardText(std::int32_t pid) {
    return std::to_string(pid);
}

// A known value gives "CPU: 42%, 8 ядер"; an unknown one is left out, as in "GPU: недоступно".
std::string tileAccessibleName(const TileContent& tile) {
    std::string name = tile.title + ":";
    if (tile.value != "—") name += " " + tile.value + ",";
    name += " " + tile.detail;
    return name;
}

std::string diskAccessibleName(const std::string& read, const std::string& write) {
    return "Диск: чтение " + read + ", запись " + write;
}

std::string rowAccessibleName(const ProcInfo& process) {
    // The PID and the system marker do not depend on the mode, so any mode would do.
    const RowFigures figures = rowFigures(process, SortMode::cpu);
    std::string name = process.name + ", " + figures.pid;
    if (figures.systemMarker) name += ", системный";
    return name;
}

std::string rowAccessibleDescription(const ProcInfo& process, SortMode mode) {
    const RowFigures figures = rowFigures(process, mode);
    // Formatted apart from figures.cpu, with no decimals. The "%" is added even to a dash, so
    // callers with an unknown share must word it themselves.
    std::string description = "CPU " + Fmt::number(process.cpu, 0) + "%";
    if (figures.second != "—")
        description += (mode == SortMode::disk ? ", диск " : ", память ") + figures.second;
    return description;
}

std::string killButtonName(const std::string& name) {
    return "Завершить «" + name + "»";
}

Tint toastBackground(bool isError) {
    return {isError ? ColorRole::red : ColorRole::green, 0.92};
}

}  // namespace zorvik
