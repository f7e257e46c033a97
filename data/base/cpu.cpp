/*
 * Counts the cores the process may run on, falling back to the hardware's count, and clears the
 * upper vector halves.
 */
#include "data/base/cpu.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace tovk {

unsigned ProcessCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return ::sched_getaffinity(0, sizeof set, &set) == 0 ? static_cast<unsigned>(CPU_COUNT(&set))
                                                       : std::max(1u, std::thread::hardware_concurrency());
}

void ClearUpperVectorState() {
#if defined(__x86_64__)
    static const bool avx = __builtin_cpu_supports("avx");
    // The instruction does not exist without AVX, hence the test.
    if (avx) __asm__ volatile("vzeroupper" ::: "memory");
#endif
}

}  // namespace tovk
