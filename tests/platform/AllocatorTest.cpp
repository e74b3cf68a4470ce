#include "platform/linux/Allocator.h"

#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zorvik::platform {
namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
// The count of blocks mapped on their own while `size` bytes are held.
std::size_t mappedWhileHolding(std::size_t size) {
    // Kept where the compiler cannot see it unused, so the pair is not left out.
    void* volatile block = std::malloc(size);
    const std::size_t mapped = mallinfo2().hblks;
    std::free(block);
    return mapped;
}

TEST(Allocator, AFreedTableDoesNotMakeTheNextOneStayInTheHeap) {
    returnLargeBlocksToTheSystem();
    const std::size_t before = mallinfo2().hblks;
    constexpr std::size_t table = 3 << 20;  // a scan's table on a busy machine
    // Each of them mapped on its own, and unmapped when freed, however many came before.
    for (int scan = 0; scan < 3; ++scan) EXPECT_EQ(mappedWhileHolding(table), before + 1) << scan;
    EXPECT_EQ(mallinfo2().hblks, before);
    // A block under the threshold stays in the heap.
    EXPECT_EQ(mappedWhileHolding(largeBlockBytes / 2), before);
}
#endif

}  // namespace
}  // namespace zorvik::platform
