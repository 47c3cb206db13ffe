#pragma once
// What the processor offers beyond the x86-64 baseline, asked once per process. The hot loops that
// have a 256-bit build pick it through a function pointer chosen from this answer, never through
// resolvers that run before main (a thread sanitizer cannot start under those).

namespace qmx
{
bool cpuHasAvx2();

// The build of a loop for this processor: avx2 where the processor has it, else plain.
template <typename Function>
Function chooseBuild (Function avx2, Function plain)
{
    return cpuHasAvx2() ? avx2 : plain;
}
} // namespace qmx
