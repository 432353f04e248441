// The AVX2 kernel compiled once more with AVX-512VL enabled: the same 8-lane operations, but
// with 32 vector registers the compiler no longer spills the group's state.
#define PARTIVA_KERNEL_TARGET "avx2,avx512f,avx512vl"
#include "VectorKernelUnit.h"

namespace partiva::kernel
{

Kernel avx512Kernel() noexcept
{
#if defined (PARTIVA_HAS_VECTOR_KERNEL)
    if (__builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl"))
        return { renderAvx2Group, sumAvx2Products, 8, "avx2+avx512vl" };
#endif
    return { nullptr, nullptr, 8, "avx2+avx512vl" };
}

} // namespace partiva::kernel
