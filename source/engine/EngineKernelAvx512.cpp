// The AVX2 kernel compiled once more with AVX-512VL enabled: the same 8-lane operations, but
// with 32 vector registers the compiler no longer spills the group's state.
//
// Everything included before the target switch is compiled for the baseline, so that no
// inline function shared with other translation units is emitted with AVX2 instructions.
#include "EngineKernels.h"

#include <cstdint>

#if defined (__x86_64__) && (defined (__GNUC__) || defined (__clang__))
 #define PARTIVA_HAS_AVX512_KERNEL 1
 #include <immintrin.h>

 #if defined (__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2,avx512f,avx512vl"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target ("avx2,avx512f,avx512vl")
 #endif

 #include "EngineAvx2Lanes.h"

 #if defined (__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#endif

namespace partiva::kernel
{

Kernel avx512Kernel() noexcept
{
#if defined (PARTIVA_HAS_AVX512_KERNEL)
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        return { renderAvx2Group, sumAvx2Products, 8, "avx2+avx512vl" };
#endif
    return { nullptr, nullptr, 8, "avx2+avx512vl" };
}

} // namespace partiva::kernel
