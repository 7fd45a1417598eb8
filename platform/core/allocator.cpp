#include "platform/core/allocator.h"

#include <malloc.h>

namespace tessoro::platform {

void KeepLargeBlocksOutOfTheHeap() {
#if defined(__GLIBC__)
  // Setting it also fixes the trim threshold, which glibc would raise with it.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

void ReturnFreedPages() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace tessoro::platform
