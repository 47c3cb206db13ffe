/*
 * Checks once per process, through a static local, whether the processor supports AVX2.
 */
#include "engine/dsp/CpuFeatures.h"

namespace qmx
{
bool cpuHasAvx2()
{
    static const bool has = []
    {
        __builtin_cpu_init();
        return __builtin_cpu_supports ("avx2") != 0;
    }();
    return has;
}
} // namespace qmx
