/*
 * Checks LinearRamp: setTarget starts a ramp of length equal steps from the current value, next
 * takes one step and then holds at the target, and limit pulls both value and target down to a
 * ceiling.
 */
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
    // One step down from 1.0 leaves 0.75; the new ramp covers the remaining 0.25 in four steps, so
    // its first step gives 0.8125.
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
    // Here length keeps its default, so setTarget moves current to the target at once.
    immediate.setTarget (0.7f);
    EXPECT_FLOAT_EQ (immediate.current, 0.7f);
    EXPECT_FLOAT_EQ (immediate.next(), 0.7f);
}

TEST (LinearRamp, LimitDropsAtOnceAndEndsARampAtTheCeiling)
{
    struct Case
    {
        const char* what;
        float from, to;
        float ceiling;
        float expected[5]; // the five values after the limit, which comes one step into a ramp of five
    };
    // Third case: the first step reaches 1.6 with four left; the target 8 is cut to 5, so the ramp
    // goes on by (5 - 1.6) / 4 = 0.85 a step.
    const Case cases[] = {
        { "falling from above it", 10.0f, 2.0f, 4.0f, { 3.5f, 3.0f, 2.5f, 2.0f, 2.0f } },
        { "rising past it", 1.0f, 9.0f, 2.0f, { 2.0f, 2.0f, 2.0f, 2.0f, 2.0f } },
        { "rising towards it from below", 0.0f, 8.0f, 5.0f, { 2.45f, 3.3f, 4.15f, 5.0f, 5.0f } },
        { "below it all the way", 4.0f, 0.0f, 5.0f, { 2.4f, 1.6f, 0.8f, 0.0f, 0.0f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        LinearRamp ramp;
        ramp.length = 5;
        ramp.set (c.from);
        ramp.setTarget (c.to);
        ramp.next();
        ramp.limit (c.ceiling);
        for (float e : c.expected)
            EXPECT_FLOAT_EQ (ramp.next(), e);
    }
}
