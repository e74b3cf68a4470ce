#pragma once

#include <cstdint>
#include <string>

namespace zorvik {

// One kernel process-table entry as the scanner sees it.
struct RawProcess {
    std::int32_t pid = 0;
    std::string comm;
    std::uint32_t uid = 0;
};

}  // namespace zorvik
