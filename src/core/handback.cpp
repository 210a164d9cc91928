#include "core/handback.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>

namespace {

// Compiled for AVX on its own, so the rest of the program runs on any x86.
__attribute__((target("avx"))) void ZeroUpperHalves() {
    _mm256_zeroupper();
}

} // namespace

void HandBackDetail::ClearVectorState() {
    static const bool avx = __builtin_cpu_supports("avx");
    if (avx)
        ZeroUpperHalves();
}
#else
void HandBackDetail::ClearVectorState() {}
#endif
