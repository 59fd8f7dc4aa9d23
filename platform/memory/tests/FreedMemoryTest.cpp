#include "platform/memory/FreedMemory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace glimmora::memory {
namespace {

long residentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    }
    return -1;
}

TEST(FreedMemory, FreedSmallBlocksGoBackToTheSystem) {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "a sanitizer's allocator keeps its own free lists";
#endif
    // Many small blocks, too small for the allocator to map each on its own, touched and
    // freed except for one at the very end that pins the top of the heap.
    std::vector<std::unique_ptr<char[]>> blocks;
    for (int i = 0; i < 200000; ++i) {
        blocks.push_back(std::make_unique<char[]>(512));
        blocks.back()[0] = static_cast<char>(i);
    }
    auto pin = std::make_unique<char[]>(512);
    const long filled = residentKilobytes();
    blocks.clear();
    blocks.shrink_to_fit();
    const long freed = residentKilobytes();
    returnFreedMemoryToSystem();
    const long returned = residentKilobytes();
    ASSERT_GT(filled, 0);
    // About 100 MB were in use; the allocator kept most of it after the free.
    EXPECT_GT(freed, returned + 50 * 1024) << filled << " " << freed << " " << returned;
}

TEST(FreedMemory, LimitingTheArenasAcceptsAnyValue) {
    limitHeapArenas(0);
    limitHeapArenas(-3);
    limitHeapArenas(applicationHeapArenas);
    auto block = std::make_unique<int>(1);
    EXPECT_EQ(*block, 1);
}

}  // namespace
}  // namespace glimmora::memory
