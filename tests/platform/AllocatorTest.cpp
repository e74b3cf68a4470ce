#include "platform/linux/Allocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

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

// How many of the whole pages in [begin, end) are in memory (up to 512 pages). It allocates
// nothing: a block of its own could land in the pages it reads.
std::size_t residentPages(std::uintptr_t begin, std::uintptr_t end) {
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    begin = (begin + page - 1) / page * page;
    end = end / page * page;
    std::array<unsigned char, 512> in{};
    if (end <= begin || (end - begin) / page > in.size()) return 0;
    if (mincore(reinterpret_cast<void*>(begin), end - begin, in.data()) != 0) return 0;
    std::size_t count = 0;
    for (std::size_t i = 0; i < (end - begin) / page; ++i) count += in[i] & 1;
    return count;
}

// A scan's small blocks freed below a block still held: their pages stay the program's until
// they are given back, and then they are the system's.
TEST(Allocator, FreedPagesBelowAHeldBlockGoBackWhenReturned) {
    constexpr std::size_t count = 256, size = 4000;  // each too large for the per-size caches
    // Both lists are allocated first: nothing else of the test's lies among the blocks.
    std::vector<char*> blocks;
    blocks.reserve(count);
    std::vector<std::uintptr_t> at;
    at.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(size)));
        std::memset(blocks.back(), 1, size);
    }
    for (char* block : blocks) at.push_back(reinterpret_cast<std::uintptr_t>(block));
    std::sort(at.begin(), at.end());
    // A block held above them all, so that the freed space is no heap top (which free itself
    // gives back). One may land in an older gap below: those are kept too until one is above.
    std::array<void*, 64> held{};
    std::size_t holders = 0;
    while (holders < held.size()) {
        held[holders] = std::malloc(size);
        if (reinterpret_cast<std::uintptr_t>(held[holders++]) > at.back()) break;
    }
    ASSERT_GT(reinterpret_cast<std::uintptr_t>(held[holders - 1]), at.back());
    // The longest run of blocks one after the other (a few may have filled older gaps).
    std::size_t first = 0, best = 0, bestLength = 1;
    for (std::size_t i = 1; i <= at.size(); ++i) {
        if (i < at.size() && at[i] - at[i - 1] < 2 * size) continue;
        if (i - first > bestLength) best = first, bestLength = i - first;
        first = i;
    }
    ASSERT_GT(bestLength, count / 2);
    const std::uintptr_t begin = at[best], end = at[best + bestLength - 1] + size;
    const std::size_t pages = residentPages(begin, end);
    ASSERT_GT(pages, count / 2);
    for (char* block : blocks) std::free(block);
    EXPECT_EQ(residentPages(begin, end), pages) << "freed, not yet given back";
    returnFreePagesToTheSystem();
    EXPECT_EQ(residentPages(begin, end), 0u) << "given back, of " << pages;
    for (std::size_t i = 0; i < holders; ++i) std::free(held[i]);
}

int aboveTheProgramData = 0;

// Run in a process of its own (the test's other threads may have left heaps behind that a new
// thread would take): a block allocated on another thread lies in the main heap, between the
// program's data and the program break (a thread's own heap is mapped far above).
TEST(AllocatorDeathTest, AnotherThreadAllocatesFromTheMainHeap) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            allocateFromOneHeap();
            bool inMainHeap = false;
            std::thread([&] {
                void* volatile there = std::malloc(64);
                inMainHeap = there > static_cast<void*>(&aboveTheProgramData) && there < sbrk(0);
                std::free(there);
            }).join();
            std::exit(inMainHeap ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}
#endif

}  // namespace
}  // namespace zorvik::platform
