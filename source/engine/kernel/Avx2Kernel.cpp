#define PARTIVA_KERNEL_TARGET "avx2"
#include "VectorKernelUnit.h"

namespace partiva::kernel
{

#if defined (PARTIVA_HAS_VECTOR_KERNEL)
namespace
{
PARTIVA_KERNEL_FUNCTION void renderAvx2Layers (const LayerRun& run) noexcept
{
    const int lanes = renderLayersWith<Avx2Lanes> (run);
    sumAvx2Products (run.productsLeft, run.productsRight, lanes, run.sampleCount, run.sumsLeft, run.sumsRight);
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
