// Sixteen layers per vector; a last group of at most eight layers takes the AVX2 lanes, compiled
// here with AVX-512VL's 32 registers, so that 40 layers make groups of 16, 16 and 8.

// GCC 12's AVX-512 intrinsics fill their unused pass-through operand with a self-initialised
// value, which its uninitialised-use warning reports wherever they are inlined.
#if defined (__GNUC__) && ! defined (__clang__)
 #pragma GCC diagnostic ignored "-Wuninitialized"
 #pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#define PARTIVA_KERNEL_TARGET "avx2,avx512f,avx512vl"
#define PARTIVA_KERNEL_AVX512 1
#include "VectorKernelUnit.h"

namespace partiva::kernel
{

#if defined (PARTIVA_HAS_VECTOR_KERNEL)
namespace
{
PARTIVA_KERNEL_FUNCTION void renderAvx512Layers (const LayerRun& run) noexcept
{
    const int lanes = renderLayersWith<Avx512Lanes, Avx2Lanes> (run);
    sumAvx512Products (run.productsLeft, run.productsRight, lanes, run.sampleCount, run.sumsLeft, run.sumsRight);
}
} // namespace
#endif

Kernel avx512Kernel() noexcept
{
#if defined (PARTIVA_HAS_VECTOR_KERNEL)
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        return { renderAvx512Layers, 16, "avx512" };
#endif
    return { nullptr, 16, "avx512" };
}

} // namespace partiva::kernel
