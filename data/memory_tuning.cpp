/*
 * Raises two glibc malloc thresholds through mallopt, and compiles to nothing elsewhere.
 */
#include "data/memory_tuning.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tovk {

void TuneAllocatorForLargeProjects() {
#if defined(__GLIBC__)
    mallopt(M_TRIM_THRESHOLD, kRetainedHeapMemory);
    mallopt(M_MMAP_THRESHOLD, kOwnMappingFrom);
#endif
}

}  // namespace tovk
