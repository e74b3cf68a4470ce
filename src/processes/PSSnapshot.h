#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "processes/PSEntry.h"

namespace zorvik {

// The parsed output of one ps run, by pid.
using PSSnapshot = std::unordered_map<std::int32_t, PSEntry>;

// The ps command line: every process, four headerless columns, the executable path last,
// at full width whatever COLUMNS or the terminal say.
inline constexpr std::string_view psProgram = "/bin/ps";
inline const std::vector<std::string> psArguments = {"-axwwo", "pid=,%cpu=,rss=,exe="};

// Parses ps output: one process per line, "pid %cpu rss-in-KiB path", columns separated
// by runs of spaces, the path being the rest of the line (it may hold spaces). Lines that
// do not fit are skipped; a later line for the same pid replaces an earlier one. A path
// printed as "-" (unknown to ps) reads as the empty path.
PSSnapshot parsePSOutput(std::string_view output);

}  // namespace zorvik
