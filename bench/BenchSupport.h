#pragma once
// What the speed benchmarks share: the CPU clock of the calling thread and the dense patch.

#include "engine/patch/Patch.h"

#include <ctime>

namespace bench
{
// CPU time of this thread: on a shared machine it counts only the time the bench actually ran.
inline double threadSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double> (t.tv_sec) + 1e-9 * static_cast<double> (t.tv_nsec);
}

inline void setValue (qmx::Patch& p, int index, float value)
{
    p.continuous[static_cast<size_t> (index)] = qmx::continuousParams[static_cast<size_t> (index)].toNormalised (value);
}

// Seven unison voices, oscillator B, sub, noise, drive and a resonant 4-pole ladder.
inline qmx::Patch densePatch()
{
    qmx::Patch p;
    p[qmx::DParam::oscA_uni_voices] = 3;
    p[qmx::DParam::oscA_table] = 2;
    p[qmx::DParam::oscB_table] = 4;
    p[qmx::DParam::oscB_semi] = 7;
    p[qmx::DParam::filter_type] = 0;
    setValue (p, qmx::cp::oscA_shape, 0.5f);
    setValue (p, qmx::cp::oscA_uni_detune, 18.0f);
    setValue (p, qmx::cp::oscB_level, 0.5f);
    setValue (p, qmx::cp::sub_level, 0.4f);
    setValue (p, qmx::cp::noise_level, 0.1f);
    setValue (p, qmx::cp::filter_drive, 9.0f);
    setValue (p, qmx::cp::filter_cutoff, 1800.0f);
    setValue (p, qmx::cp::filter_reso, 4.0f);
    setValue (p, qmx::cp::feg_depth, 24.0f);
    return p;
}
} // namespace bench
