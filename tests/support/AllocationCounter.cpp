/*
 * Replaces every form of the global operator new and delete for the whole executable, so each
 * allocation and each non-null release adds one to a thread-local counter. The memory comes from
 * malloc or posix_memalign and goes back through free. AllocationCounter takes a snapshot of both
 * counters when built and reports the difference, so it sees only work on the thread that built
 * it. allocationCountingWorks makes one new/delete pair and checks that the count moved.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Plain thread-local integers: no dynamic initialisation, so they are safe to touch from inside
// operator new at any point of a thread's life.
thread_local int64_t allocationCount = 0;
thread_local int64_t deallocationCount = 0;
void* volatile allocationSink = nullptr;

void* allocate (std::size_t size)
{
    ++allocationCount;
    // A zero size becomes 1, so even new of zero bytes yields a distinct non-null pointer rather
    // than a throw on a null result from malloc.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    ++allocationCount;
    // posix_memalign needs an alignment of at least sizeof(void*). A request for 4 is raised to 8
    // where pointers are 8 bytes.
    const auto align = static_cast<std::size_t> (alignment) < sizeof (void*) ? sizeof (void*)
                                                                             : static_cast<std::size_t> (alignment);
    void* p = nullptr;
    // posix_memalign returns 0 on success and an error code otherwise, which becomes bad_alloc.
    if (posix_memalign (&p, align, size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    // Deleting null is not counted, so it does not show as a release.
    if (p == nullptr)
        return;
    ++deallocationCount;
    std::free (p);
}
} // namespace

namespace testsupport
{
int64_t threadAllocations()
{
    return allocationCount;
}

int64_t threadDeallocations()
{
    return deallocationCount;
}

bool allocationCountingWorks()
{
    const int64_t before = allocationCount;
    int* p = new int (1);
    allocationSink = p; // keeps the pair from being optimised away
    delete p;
    // Only the allocation is checked; the delete that follows is what the sink keeps from being
    // removed.
    return allocationCount == before + 1;
}

AllocationCounter::AllocationCounter()
    : startAllocations (allocationCount), startDeallocations (deallocationCount)
{
}

int64_t AllocationCounter::allocations() const
{
    // The counters are thread-local, so this is meaningful only on the constructing thread.
    return allocationCount - startAllocations;
}

int64_t AllocationCounter::deallocations() const
{
    return deallocationCount - startDeallocations;
}
} // namespace testsupport

void* operator new (std::size_t size)
{
    return allocate (size);
}

void* operator new[] (std::size_t size)
{
    return allocate (size);
}

void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn bad_alloc into a null return.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}

void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}

void* operator new (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAligned (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

// Every delete form goes to free, which releases both malloc and posix_memalign memory; the size
// and alignment arguments are ignored.
void operator delete (void* p) noexcept { release (p); }
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { release (p); }
