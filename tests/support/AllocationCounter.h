#pragma once
// Counts the calls of the global operator new and operator delete (every form) made by the current
// thread, so a test can prove that a real-time path allocates and frees nothing:
//
//     const AllocationCounter counter;
//     voice.render (...);
//     EXPECT_EQ (counter.allocations(), 0);
//     EXPECT_EQ (counter.deallocations(), 0);
//
// The replacement operators live in AllocationCounter.cpp and hold for the whole test executable.

#include <cstdint>

namespace testsupport
{
// False when the replacement operators are bypassed, as under valgrind, which substitutes its own;
// a test that relies on the counts should then skip:
//     if (! allocationCountingWorks()) GTEST_SKIP() << "operator new is intercepted";
bool allocationCountingWorks();

// Totals of the current thread since it started.
int64_t threadAllocations();
int64_t threadDeallocations();

// Counts from its construction on, on the thread that built it.
class AllocationCounter
{
public:
    AllocationCounter();

    int64_t allocations() const;
    int64_t deallocations() const;

private:
    int64_t startAllocations;
    int64_t startDeallocations;
};
} // namespace testsupport

using testsupport::AllocationCounter;
