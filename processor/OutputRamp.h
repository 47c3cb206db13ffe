#pragma once
// The output level over one block: a straight line from the last block's gain to this block's.

struct OutputRamp
{
    float from = 1.0f;
    float to = 1.0f;
    int length = 1; // samples in the block

    float at (int i) const { return from + static_cast<float> (i) * (to - from) / static_cast<float> (length); }
};
