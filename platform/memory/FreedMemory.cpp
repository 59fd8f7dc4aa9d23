/*
 * Passes two memory requests to glibc's allocator; with any other C library both functions do
 * nothing.
 */
#include "platform/memory/FreedMemory.h"

#include <malloc.h>

namespace glimmora::memory {

void returnFreedMemoryToSystem() {
#if defined(__GLIBC__)
    ::malloc_trim(0);
#endif
}

void limitHeapArenas(int arenas) {
#if defined(__GLIBC__)
    if (arenas >= 1) ::mallopt(M_ARENA_MAX, arenas);
#else
    (void)arenas;
#endif
}

}  // namespace glimmora::memory
