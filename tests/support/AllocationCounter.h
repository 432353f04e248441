#pragma once

#include <cstddef>

namespace partiva::test
{

// Counts the calls of the global operator new made on the current thread while a scope
// is open, so a test can show that audio-thread code allocates nothing.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    std::size_t allocations() const noexcept;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;

private:
    std::size_t startCount;
};

// False in sanitizer builds, whose runtimes own operator new: tests then skip the count.
bool allocationCountingAvailable() noexcept;

} // namespace partiva::test
