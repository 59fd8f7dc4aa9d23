#pragma once

namespace glimmora::memory {

// Gives the free pages of every heap back to the system. After a burst of work (the
// first indexing of a folder, recognition engines ended) the allocator keeps what was
// freed for reuse, and the resident size would stay at its peak for the process's life.
// Takes a few milliseconds on a large heap; any thread.
void returnFreedMemoryToSystem();

// Lets the threads of the process share at most `arenas` heaps (the allocator gives every
// new thread one of its own up to eight per processor, and each keeps its freed memory to
// itself). Call early, before threads are started; a value below 1 changes nothing.
void limitHeapArenas(int arenas);

// The number of heaps the application's threads share: enough that a few indexer
// threads seldom wait for each other, few enough that their free memory stays small.
inline constexpr int applicationHeapArenas = 2;

}  // namespace glimmora::memory
