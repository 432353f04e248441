#pragma once

#include "editor/CpuFeatures.h"

namespace partiva::test
{

// Each path the drawing code takes on a processor with fewer instruction sets than this one.
struct DrawingPath
{
    const char* name;
    DrawingInstructions instructions;
};

inline constexpr DrawingPath everyDrawingPath[] { { "AVX2", DrawingInstructions::avx2 },
                                                  { "SSSE3", DrawingInstructions::ssse3 },
                                                  { "SSE2", DrawingInstructions::baseline } };

// Holds the drawing code to a path for a scope.
struct ScopedDrawingPath
{
    explicit ScopedDrawingPath (const DrawingPath& path) { drawingInstructionsAllowed() = path.instructions; }
    ~ScopedDrawingPath() { drawingInstructionsAllowed() = DrawingInstructions::avx2; }

    ScopedDrawingPath (const ScopedDrawingPath&) = delete;
    ScopedDrawingPath& operator= (const ScopedDrawingPath&) = delete;
};

} // namespace partiva::test
