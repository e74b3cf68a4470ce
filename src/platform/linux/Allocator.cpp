#include "platform/linux/Allocator.h"

#include <cstdlib>  // defines __GLIBC__ with the C library's own headers

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zorvik::platform {

void returnLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
    // A threshold given once stays: the library no longer moves it (nor the trim threshold).
    mallopt(M_MMAP_THRESHOLD, largeBlockBytes);
#endif
}

void allocateFromOneHeap() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void returnFreePagesToTheSystem() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace zorvik::platform
