#include "core/FreedBlocks.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace kalimo {
namespace {

std::mutex mutex;
int holders = 0;

#if defined(__GLIBC__)
constexpr int kKeptBlock = 32 << 20;      // the largest the allocator accepts
constexpr int kKeptTop = 64 << 20;
constexpr int kUsualLimit = 128 << 10;    // the allocator's own starting limits
#endif

}  // namespace

KeepFreedBlocks::KeepFreedBlocks() {
    std::lock_guard lock(mutex);
    if (holders++ > 0) return;
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kKeptBlock);
    mallopt(M_TRIM_THRESHOLD, kKeptTop);
#endif
}

KeepFreedBlocks::~KeepFreedBlocks() {
    std::lock_guard lock(mutex);
    if (--holders > 0) return;
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, kUsualLimit);
    mallopt(M_TRIM_THRESHOLD, kUsualLimit);
#endif
    returnFreedBlocks();
}

void shareOneHeap() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
#endif
}

void returnFreedBlocks() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace kalimo
