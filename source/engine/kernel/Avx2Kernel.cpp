#define PARTIVA_KERNEL_TARGET "avx2"
#include "VectorKernelUnit.h"

namespace partiva::kernel
{

Kernel avx2Kernel() noexcept
{
#if defined (PARTIVA_HAS_VECTOR_KERNEL)
    if (__builtin_cpu_supports ("avx2"))
        return { renderAvx2Group, sumAvx2Products, 8, "avx2" };
#endif
    return { nullptr, nullptr, 8, "avx2" };
}

} // namespace partiva::kernel
