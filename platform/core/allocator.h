// How the C library's allocator is set up for the game, before any thread
// starts.
#pragma once

namespace tessoro::platform {

// Blocks of 128 KiB and more (decoded images and sounds, surfaces) are
// mapped from the system on their own and given back when freed. glibc
// otherwise raises that threshold after the first such block is freed, so
// later images land in the heaps of the loader's threads and stay there,
// freed but held, for the rest of the run.
void KeepLargeBlocksOutOfTheHeap();

// Gives the system the whole pages that freed small blocks leave in every
// thread's heap: once, after loading, when the loader's threads are gone.
void ReturnFreedPages();

}  // namespace tessoro::platform
