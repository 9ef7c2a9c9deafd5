#include "commons/memory_release.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

void releaseLargeBlocksToTheSystem() {
#if defined(__GLIBC__)
    constexpr int kOwnMappingBytes = 64 * 1024;
    mallopt(M_MMAP_THRESHOLD, kOwnMappingBytes);
    mallopt(M_TRIM_THRESHOLD, 2 * kOwnMappingBytes);
#endif
}

void releaseFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
