#pragma once

namespace zorvik::platform {

// Large blocks go back to the system when they are freed. A scan of a busy machine builds
// tables of several megabytes and lets them go two seconds later; the C library would
// otherwise raise its threshold for mapping blocks of their own to the largest block freed so
// far and carve later tables out of the heap, which keeps the pages of the busiest moment for
// the rest of the run. Call once, before the first allocation that matters.
void returnLargeBlocksToTheSystem();

// Gives the pages of freed memory back to the system, from every thread's allocator. The scan
// thread's allocator otherwise keeps the pages its tables once needed (a moment with
// thousands of processes) as long as a block it still holds lies above them.
void returnFreePagesToTheSystem();

// Blocks at least this large are mapped on their own.
inline constexpr int largeBlockBytes = 128 * 1024;

}  // namespace zorvik::platform
