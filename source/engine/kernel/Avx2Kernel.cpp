#define PARTIVA_KERNEL_TARGET "avx2"
#include "VectorKernelUnit.h"

namespace partiva::kernel
{

#if defined (PARTIVA_HAS_VECTOR_KERNEL)
namespace
{
// Sums eight samples at a time, both sides together so that their chains of additions overlap.
PARTIVA_KERNEL_FUNCTION void renderAvx2Layers (const LayerRun& run) noexcept
{
    const int lanes = renderLayersWith<Avx2Lanes> (run);
    const int i = sumSampleBlocks<Avx2Lanes> (run.productsLeft, run.productsRight, lanes, 0, run.sampleCount,
                                              run.sumsLeft, run.sumsRight);
    sumProductsInOrder (run.productsLeft + i * maxLayers, run.productsRight + i * maxLayers, lanes, run.sampleCount - i,
                        run.sumsLeft + i, run.sumsRight + i);
}
} // namespace
#endif

Kernel avx2Kernel() noexcept
{
#if defined (PARTIVA_HAS_VECTOR_KERNEL)
    if (__builtin_cpu_supports ("avx2"))
        return { renderAvx2Layers, 8, "avx2" };
#endif
    return { nullptr, 8, "avx2" };
}

} // namespace partiva::kernel
