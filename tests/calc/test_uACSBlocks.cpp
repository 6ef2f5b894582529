/*
 * Tests the control-block library: the delay line blockT, the second-order section block2, the
 * transfer-function plant blockN and the noise source blockWave. Each block reads the library-wide
 * time step dt when it is initialised, so every test sets dt before Init, and the fixture puts it
 * back to 1 afterwards.
 */
#include "uACSBlocks.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every test sets the library's time step itself and puts it back.
class Blocks : public ::testing::Test {
protected:
    void TearDown() override { dt = 1; }
};

} // namespace

TEST_F(Blocks, DelayLengthRoundsHalfToEven)
{
    struct Case {
        double T, Dt;
        int32_t N;
    };
    const Case Cases[] = {
        {0.5, 0.1, 6}, {0.45, 0.1, 5}, {0.05, 0.1, 1}, {-1, 0.1, 0}, {0, 0.1, 0}, {6, 1, 6}, {7, 1, 8}, {2.5, 1, 3},
    };
    for (const Case &C : Cases) {
        dt = C.Dt;
        blockT D;
        D.Init(C.T, 0);
        EXPECT_EQ(D.N, C.N) << C.T << " / " << C.Dt;
        // The stored delay is clamped at zero, so a negative length gives an empty line.
        EXPECT_EQ(D.T, std::max(C.T, 0.0));
    }
}

// With N = 6, the first five steps return the initial 7, and from then on each step returns the
// input from five steps earlier. Peek shows the next output without advancing, and Assign copies
// the buffer so both lines go on alike.
TEST_F(Blocks, DelayReturnsInitialThenTheInputOfNMinusOneStepsEarlier)
{
    dt = 0.1;
    blockT D;
    D.Init(0.5, 7);
    ASSERT_EQ(D.N, 6);
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(D.Step(i), 7) << i;
    EXPECT_EQ(D.Peek(100), 1);
    EXPECT_EQ(D.Step(6), 1);
    EXPECT_EQ(D.Step(7), 2);
    EXPECT_EQ(D.Step(8), 3);

    blockT Copy;
    Copy.Assign(D);
    EXPECT_EQ(Copy.Step(9), 4);
    EXPECT_EQ(D.Step(9), 4);
}

// A delay short enough to give N = 1 returns the same step's input; Clear empties the buffer.
TEST_F(Blocks, ShortDelaysPassThrough)
{
    dt = 0.1;
    blockT D;
    D.Init(0.05, 3);
    EXPECT_EQ(D.Step(42), 42);
    EXPECT_EQ(D.Peek(43), 43);
    D.Clear();
    EXPECT_EQ(D.N, 0);
    EXPECT_TRUE(D.Samples.empty());
}

// A huge T/dt is capped at MaxSamples rather than sized to the ratio, and 0/0 from Create gives N
// = 0 and plain pass-through.
TEST_F(Blocks, AbsurdDelaysStayBounded)
{
    blockT D;
    dt = 1e-300;
    D.Init(1e300, 0);
    EXPECT_EQ(D.N, blockT::MaxSamples);
    EXPECT_EQ(D.Step(5), 0);
    dt = 0;
    D.Create(0, 1); // 0/0
    EXPECT_EQ(D.N, 0);
    EXPECT_EQ(D.Step(5), 5);
}

TEST_F(Blocks, SecondOrderSectionKinds)
{
    struct Case {
        double d0, d1, d2;
        int32_t Kind;
        double Gain;
    };
    // K = 2, r0 = 3.
    const Case Cases[] = {{0, 1, 0, 1, 6}, {4, 1, 0, 0, 1.5}, {0, 0, 2, 2, 3}, {1e-9, 0.5, 1, 1, 12}};
    // Kind is the index of the first coefficient taken as non-zero, and Gain is K·r0 divided by
    // it: 2·3/0.5 = 12 in the last case, where 1e-9 counts as zero.
    for (const Case &C : Cases) {
        block2 B;
        B.Init(2, C.d0, C.d1, C.d2, 3, 1, 1, 0, 0, 0, 0);
        EXPECT_EQ(B.Kind, C.Kind) << C.d0 << " " << C.d1 << " " << C.d2;
        EXPECT_DOUBLE_EQ(B.Gain, C.Gain);
    }
}

TEST_F(Blocks, SecondOrderSectionIsTheIncrementalPid)
{
    // u(k) = u(k-1) + (Kp + Ki*h + Kd/h)e(k) - (Kp + 2Kd/h)e(k-1) + (Kd/h)e(k-2)
    dt = 0.1;
    block2 Pid;
    Pid.Init(1, 0, 1, 0, 0.1, 0.4, 1.5, 0, 0, 0, 0);
    const double E[] = {1, 0.5, -0.25, 2};
    const double U[] = {15.41, -7.284999999999997, -11.337499999999995, 34.5825};
    // Output shows what the next step would return without storing it.
    EXPECT_NEAR(Pid.Output(E[0]), U[0], 1e-10);
    for (int k = 0; k < 4; ++k)
        EXPECT_NEAR(Pid.Step(E[k]), U[k], 1e-10) << k;

    // StepLimited stores the clamped value in Y1, so the next increment starts from the limit
    // rather than from the unclamped sum.
    block2 Limited;
    Limited.Init(1, 0, 1, 0, 0.1, 0.4, 1.5, 0, 0, 0, 0);
    EXPECT_EQ(Limited.StepLimited(1, -5, 5), 5);
    EXPECT_EQ(Limited.Y1, 5);
    EXPECT_EQ(Limited.StepLimited(-10, -5, 5), -5);
}

// Backward differences turn 1/(s+1) at dt 0.1 into B0 = dt/(1+dt) = 1/11 and A1 = -1/(1+dt) =
// -10/11. A unit step then gives 1/11, followed by 1/11 + (10/11)(1/11) and so on.
TEST_F(Blocks, FirstOrderPlantByBackwardDifferences)
{
    dt = 0.1;
    blockN P;
    P.Reset();
    P.Den[0] = 1, P.Den[1] = 1;
    P.Num[0] = 1;
    P.Init();
    EXPECT_NEAR(P.B[0], 1.0 / 11, 1e-15);
    EXPECT_NEAR(P.A[0], 1, 1e-15);
    EXPECT_NEAR(P.A[1], -10.0 / 11, 1e-15);
    const double Y[] = {0.09090909090909091, 0.17355371900826447, 0.24868519909842224};
    for (double Expected : Y)
        EXPECT_NEAR(P.Step(1), Expected, 1e-14);
}

TEST_F(Blocks, SecondOrderPlantWithNumerator)
{
    // 2(1 + 0.5s)/(s^2 + 3s + 2), dt = 0.2
    dt = 0.2;
    blockN P;
    P.Reset();
    P.Den[0] = 2, P.Den[1] = 3, P.Den[2] = 1;
    P.Num[0] = 1, P.Num[1] = 0.5;
    P.Gain = 2;
    P.Init();
    EXPECT_NEAR(P.B[0], 0.16666666666666666, 1e-14);
    EXPECT_NEAR(P.B[1], -0.11904761904761904, 1e-14);
    EXPECT_NEAR(P.A[1], -1.5476190476190477, 1e-14);
    EXPECT_NEAR(P.A[2], 0.5952380952380952, 1e-14);
    const double Y[] = {0.16666666666666666, 0.3055555555555555, 0.4212962962962963, 0.5177469135802468};
    for (double Expected : Y)
        EXPECT_NEAR(P.Step(1), Expected, 1e-13);
}

// With dt at zero the coefficients are never computed and stay zero.
TEST_F(Blocks, PlantKeepsItsCoefficientsWithoutATimeStep)
{
    dt = 0;
    blockN P;
    P.Reset();
    P.Den[0] = 1;
    P.Num[0] = 1;
    P.Init();
    EXPECT_EQ(P.B[0], 0);
    EXPECT_EQ(P.A[0], 0);
}

// Over 2000 draws every value lies in [-1, 1), and both halves are reached beyond ±0.5; Aux keeps
// the second Init argument.
TEST_F(Blocks, NoiseStaysInItsBand)
{
    blockWave W;
    W.Init(5, 0.3);
    EXPECT_EQ(W.Aux, 0.3);
    double Lo = 1, Hi = -1;
    for (int i = 0; i < 2000; ++i) {
        const double V = W.Next();
        ASSERT_GE(V, -1);
        ASSERT_LT(V, 1);
        Lo = std::min(Lo, V);
        Hi = std::max(Hi, V);
    }
    EXPECT_LT(Lo, -0.5);
    EXPECT_GT(Hi, 0.5);
}
