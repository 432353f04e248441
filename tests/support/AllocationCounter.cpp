/*
 * Replaces the global operator new and delete so that allocations on a thread are counted while an
 * AllocationCounter is alive there. The per-thread openScopes tally decides whether counting is
 * on, and allocationCount only grows. Each counter keeps the count seen at its construction and
 * reports the difference. Plain blocks come from malloc and go back through free; aligned blocks
 * come from the platform's aligned allocator and go back through its matching free. In sanitized
 * builds none of the replacements is compiled, and counters report zero.
 */
#include "AllocationCounter.h"
#include "SanitizedBuild.h"

#include <cstdlib>
#include <new>

#if defined (_WIN32)
 #include <malloc.h>
#endif

namespace
{
// Per thread, so allocations on other threads never reach a counter.
thread_local std::size_t allocationCount = 0;
thread_local int openScopes = 0;

void* allocate (std::size_t size)
{
    if (openScopes > 0)
        ++allocationCount;

    // A size of 0 asks malloc for 1 byte, so new still returns a non-null block.
    if (void* memory = std::malloc (size == 0 ? 1 : size))
        return memory;

    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (openScopes > 0)
        ++allocationCount;

    const auto align = static_cast<std::size_t> (alignment);
    // aligned_alloc needs a size that is a multiple of the alignment: 40 bytes at alignment 32
    // round up to 64. A size of 0 becomes one alignment unit.
    const auto rounded = (size + align - 1) / align * align;

#if defined (_WIN32)
    // The Windows C runtime has no aligned_alloc; its aligned blocks are freed with _aligned_free.
    if (void* memory = _aligned_malloc (rounded == 0 ? align : rounded, align))
#else
    if (void* memory = std::aligned_alloc (align, rounded == 0 ? align : rounded))
#endif
        return memory;

    throw std::bad_alloc();
}

void freeAligned (void* memory) noexcept
{
#if defined (_WIN32)
    _aligned_free (memory);
#else
    std::free (memory);
#endif
}
} // namespace

// Sanitizer runtimes replace operator new themselves; counting is then left to them.
#if ! PARTIVA_SANITIZED_BUILD
void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // Turns bad_alloc from allocate into nullptr, as the nothrow form requires.
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void* operator new[] (std::size_t size, std::align_val_t alignment) { return allocateAligned (size, alignment); }
void operator delete (void* memory) noexcept { std::free (memory); }
void operator delete[] (void* memory) noexcept { std::free (memory); }
void operator delete (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete[] (void* memory, std::size_t) noexcept { std::free (memory); }
void operator delete (void* memory, std::align_val_t) noexcept { freeAligned (memory); }
void operator delete[] (void* memory, std::align_val_t) noexcept { freeAligned (memory); }
void operator delete (void* memory, std::size_t, std::align_val_t) noexcept { freeAligned (memory); }
void operator delete[] (void* memory, std::size_t, std::align_val_t) noexcept { freeAligned (memory); }
#endif

namespace partiva::test
{

// Records the start count before opening the scope. Nested counters each report only the
// allocations made during their own life.
AllocationCounter::AllocationCounter() noexcept : startCount (allocationCount) { ++openScopes; }
AllocationCounter::~AllocationCounter() { --openScopes; }
std::size_t AllocationCounter::allocations() const noexcept { return allocationCount - startCount; }

bool allocationCountingAvailable() noexcept
{
    return ! PARTIVA_SANITIZED_BUILD;
}

} // namespace partiva::test
