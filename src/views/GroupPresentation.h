#pragma once

// What a row of another machine's process groups shows and says, decided without any
// widget. The row has no PID, no kill and no menu: the processes are not this machine's.

#include <string>

#include "processes/ProcInfo.h"
#include "processes/SortMode.h"
#include "sampling/ProcessGroups.h"

namespace zorvik {

// The group as a row of the list draws it, on the list's own row id: its name and figures
// (a CPU share not known is not a number, which reads "—").
ProcInfo groupRow(const ProcessGroup& group, std::int32_t id);

// The line under the name: "12 процессов", or "—".
std::string groupCountLine(const ProcessGroup& group);

// "nginx, 4 процесса, группа процессов другого компьютера": what a screen reader names the
// row by.
std::string groupAccessibleName(const ProcessGroup& group);

// "CPU 12%, память 240 МБ, завершить нельзя": the figures in the order shown, as a process
// row says them, and that the group cannot be ended from here.
std::string groupAccessibleDescription(const ProcessGroup& group, SortMode mode);

// What screen readers call the list of groups.
inline constexpr const char* groupListName = "Группы процессов другого компьютера";

}  // namespace zorvik
