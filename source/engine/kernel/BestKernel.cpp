#include "Kernel.h"

namespace partiva::kernel
{

// Every kernel gives the same samples, so the choice is speed alone: the widest one this
// processor and this build can run.
Kernel bestKernel() noexcept
{
    if (const auto wide = avx512Kernel(); wide.renderLayers != nullptr)
        return wide;

    if (const auto avx2 = avx2Kernel(); avx2.renderLayers != nullptr)
        return avx2;

    return scalarKernel();
}

} // namespace partiva::kernel
