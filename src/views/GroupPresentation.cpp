/*
 * Turns a process group into the texts and figures of a list row. The group first becomes a
 * ProcInfo through groupRow, so the wording and thresholds of ordinary process rows apply to it
 * too.
 */
#include "views/GroupPresentation.h"

#include <limits>

#include "views/PanelPresentation.h"

namespace zorvik {

ProcInfo groupRow(const ProcessGroup& group, std::int32_t id) {
    ProcInfo row;
    row.pid = id;
    row.name = group.name;
    row.cpu = group.cpu.value_or(std::numeric_limits<double>::quiet_NaN());
    row.memory = group.memory;
    row.diskPerSec = group.diskPerSec;
    return row;
}

std::string groupCountLine(const ProcessGroup& group) {
    return group.count ? processCountText(*group.count) : "—";
}

std::string groupAccessibleName(const ProcessGroup& group) {
    std::string name = group.name;
    if (group.count) name += ", " + processCountText(*group.count);
    return name + ", группа процессов другого компьютера";
}

std::string groupAccessibleDescription(const ProcessGroup& group, SortMode mode) {
    std::string description;
    // The id does not reach the description, so 0 will do.
    const ProcInfo row = groupRow(group, 0);
    if (group.cpu) {
        description = rowAccessibleDescription(row, mode);
    } else {
        // rowAccessibleDescription adds "%" in any case, so an unknown share is worded here: with
        // 240 МБ known, "CPU —, память 240 МБ, завершить нельзя".
        const std::string second = secondFigure(row, mode);
        description = "CPU —";
        if (second != "—")
            description += (mode == SortMode::disk ? ", диск " : ", память ") + second;
    }
    return description + ", завершить нельзя";
}

}  // namespace zorvik
