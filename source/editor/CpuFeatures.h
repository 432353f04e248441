#pragma once

// Instruction sets past the build's baseline that the drawing code uses where the processor has
// them. GCC's x86-64 builds compile such code with a target attribute and ask here, once, on
// first use: a static initialiser may run before the processor's features are known.
namespace partiva
{
// The widest instruction set the drawing code may use, below what the processor has: its tests
// draw the same pictures along every path.
enum class DrawingInstructions
{
    baseline,
    ssse3,
    avx2
};

inline DrawingInstructions& drawingInstructionsAllowed() noexcept
{
    static DrawingInstructions allowed = DrawingInstructions::avx2;
    return allowed;
}
} // namespace partiva

#if defined(__GNUC__) && defined(__x86_64__)
 #include <immintrin.h>
 #define PARTIVA_X86_FEATURES 1
 #define PARTIVA_SSSE3_FUNCTION __attribute__ ((target ("ssse3")))
 #define PARTIVA_AVX2_FUNCTION __attribute__ ((target ("avx2")))

namespace partiva
{
inline bool cpuHasSsse3() noexcept
{
    static const bool supported = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("ssse3") != 0;
    }();
    return supported && drawingInstructionsAllowed() >= DrawingInstructions::ssse3;
}

inline bool cpuHasAvx2() noexcept
{
    static const bool supported = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return supported && drawingInstructionsAllowed() >= DrawingInstructions::avx2;
}
} // namespace partiva
#else
 #define PARTIVA_X86_FEATURES 0
#endif
