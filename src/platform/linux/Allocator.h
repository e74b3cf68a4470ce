#pragma once

namespace zorvik::platform {

// Large blocks go back to the system when they are freed. A scan of a busy machine builds
// tables of several megabytes and lets them go two seconds later; the C library would
// otherwise raise its threshold for mapping blocks of their own to the largest block freed so
// far and carve later tables out of the heap, which keeps the pages of the busiest moment for
// the rest of the run. Call once, before the first allocation that matters.
void returnLargeBlocksToTheSystem();

// Every thread allocates from the main thread's heap. A heap of a thread's own (the scan
// thread's would be one) keeps the free space at its top, up to the library's trim threshold,
// even when freed pages are given back: only the main heap's top is given back then. Call
// once, before a second thread starts.
void allocateFromOneHeap();

// Gives the pages of freed memory back to the system, from every heap. A heap otherwise keeps
// the pages the scan's tables once needed (a moment with thousands of processes) as long as
// a block still held lies above them.
void returnFreePagesToTheSystem();

// Blocks at least this large are mapped on their own.
inline constexpr int largeBlockBytes = 128 * 1024;

}  // namespace zorvik::platform
