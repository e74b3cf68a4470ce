#include "processes/ProcessScanner.h"

namespace zorvik {

// Scanning is being written; until then the list is empty.
ProcessScanner::ProcessScanner(platform::Host& host) : host_(host) {}

std::vector<ProcInfo> ProcessScanner::sample() { return {}; }

}  // namespace zorvik
