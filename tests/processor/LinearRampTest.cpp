#include "processor/LinearRamp.h"

#include <gtest/gtest.h>

TEST (LinearRamp, StepsToTargetInLengthStepsThenHolds)
{
    LinearRamp ramp;
    ramp.length = 4;
    ramp.setTarget (1.0f);
    const float expected[] = { 0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f };
    for (float e : expected)
        EXPECT_FLOAT_EQ (ramp.next(), e);
    EXPECT_EQ (ramp.remaining, 0);

    // Turning round mid-way ramps from where it stands.
    ramp.setTarget (0.0f);
    ramp.next();
    ramp.setTarget (1.0f);
    EXPECT_FLOAT_EQ (ramp.next(), 0.75f + 0.25f * 0.25f);
}

TEST (LinearRamp, SameTargetDoesNotRestartAndZeroLengthJumps)
{
    LinearRamp ramp;
    ramp.length = 10;
    ramp.setTarget (0.5f);
    ramp.next();
    ramp.setTarget (0.5f + 1e-8f); // within float rounding: no change
    EXPECT_EQ (ramp.remaining, 9);

    LinearRamp immediate;
    immediate.setTarget (0.7f);
    EXPECT_FLOAT_EQ (immediate.current, 0.7f);
    EXPECT_FLOAT_EQ (immediate.next(), 0.7f);
}
