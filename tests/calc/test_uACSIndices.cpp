/*
 * Checks the identification and quality-index routines on hand-built tables. IdentifyByAreas fits
 * nine fixed-order transfer functions to a sampled step response by its areas, and StepIndices
 * reads final value, overshoot, decay and settle time from a step response. RootIndices derives
 * stability and oscillation from the denominator's poles. FreqIndices reads peaks, the real-axis
 * crossing and the phase at unity gain from frequency tables, and TableDistance compares two
 * tables. StepIndices, RootIndices and FreqIndices also report problems through a Status byte.
 */
#include "uACSIndices.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

namespace {

// Fills all TableSize entries, including those past Count, so routines that read beyond Count find
// real samples.
TablPK Sampled(const std::function<double(double)> &Y, double h, int Count)
{
    TablPK T;
    T.Count = Count;
    for (int i = 0; i < TableSize; ++i) {
        T.T[i] = i * h;
        T.Y[i] = Y(i * h);
    }
    return T;
}

TablPK Table(const std::vector<double> &Y)
{
    TablPK T;
    // Count is the last index, one less than the number of values, and the times run 0, 1, 2 and
    // so on.
    T.Count = static_cast<int32_t>(Y.size()) - 1;
    for (std::size_t i = 0; i < Y.size(); ++i) {
        T.T[i] = static_cast<double>(i);
        T.Y[i] = Y[i];
    }
    return T;
}

// Builds 1/D(s) with unit gain, with D given constant term first.
TransferFunction Den(std::vector<double> D)
{
    TransferFunction F;
    for (std::size_t i = 0; i < D.size(); ++i)
        F.Den[i] = D[i];
    F.DenOrder = static_cast<uint8_t>(D.size() - 1);
    F.Num[0] = 1;
    F.Gain = 1;
    return F;
}

} // namespace

TEST(IdentifyByAreas, RecoversTheDenominatorFromTheAreas)
{
    // 2/((s + 1)(2s + 1)) = 2/(2s^2 + 3s + 1) to a unit step, 200 intervals of 0.1.
    const TablPK T = Sampled([](double t) { return 2 * (1 - 2 * std::exp(-t / 2) + std::exp(-t)); }, 0.1, 200);
    PFArray Models;
    uint8_t Count = 0;
    PFVector Areas, Coeffs;
    IdentifyByAreas(1, Models, Count, Areas, Coeffs, T);
    ASSERT_EQ(Count, 9);
    EXPECT_EQ(Coeffs[0], 1);
    // Areas[0] and Coeffs[1] both approach 3, the s coefficient of 2s^2 + 3s + 1.
    EXPECT_NEAR(Areas[0], 3, 0.03);
    EXPECT_NEAR(Coeffs[1], 3, 0.03);
    EXPECT_NEAR(Coeffs[2], 2, 0.03);
    const uint8_t Orders[9][2] = {{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}, {1, 3}, {1, 4}, {2, 3}};
    for (int k = 0; k < 9; ++k) {
        EXPECT_EQ(Models[k].NumOrder, Orders[k][0]) << k;
        EXPECT_EQ(Models[k].DenOrder, Orders[k][1]) << k;
        EXPECT_EQ(Models[k].Den[0], 1);
        EXPECT_EQ(Models[k].Num[0], 1);
        EXPECT_EQ(Models[k].Gain, T.Y[199]);
        EXPECT_EQ(Models[k].Delay, 0);
    }
    // Model 1 is the denominator 1 + 3s + 2s^2 itself, with the higher terms left at 0.
    EXPECT_NEAR(Models[1].Den[1], 3, 0.03);
    EXPECT_NEAR(Models[1].Den[2], 2, 0.03);
    EXPECT_EQ(Models[1].Den[3], 0);
    // With one numerator term: b1 = -Coeffs[3]/Coeffs[2], d1 = Coeffs[1] + b1.
    EXPECT_NEAR(Models[5].Num[1], -Coeffs[3] / Coeffs[2], 1e-12);
    EXPECT_NEAR(Models[5].Den[1], Coeffs[1] + Models[5].Num[1], 1e-12);
}

TEST(IdentifyByAreas, FirstOrderAndAFlatResponse)
{
    const TablPK T = Sampled([](double t) { return 0.5 * (1 - std::exp(-t)); }, 0.05, 200);
    PFArray Models;
    uint8_t Count = 0;
    PFVector Areas{}, Coeffs{};
    IdentifyByAreas(0.25, Models, Count, Areas, Coeffs, T);
    // A final value of 0.5 over a step of 0.25 gives a gain of 2, and the time constant is 1.
    EXPECT_NEAR(Models[0].Den[1], 1, 1e-3);
    EXPECT_NEAR(Models[0].Gain, 2, 1e-3);

    // A response that ends at 0 leaves everything as it was.
    Count = 42;
    Areas.fill(7);
    IdentifyByAreas(1, Models, Count, Areas, Coeffs, Sampled([](double) { return 0; }, 0.1, 100));
    EXPECT_EQ(Count, 42);
    EXPECT_EQ(Areas[0], 7);
    TablPK Empty;
    IdentifyByAreas(1, Models, Count, Areas, Coeffs, Empty);
    EXPECT_EQ(Count, 42);
}

TEST(IdentifyByAreas, SimpsonSumsAndTheNineModels)
{
    // 2/((s + 1)(2s + 1)) to a step of 1.5, 11 entries of 0.5 (m = 10): expected
    // values from the areas, coefficients and models written out independently.
    const auto Y = [](double t) { return 2 * (1 - 2 * std::exp(-t / 2) + std::exp(-t)); };
    PFArray Models;
    uint8_t Count = 0;
    PFVector Areas{}, Coeffs{};
    // The final value Y(5) = 1.6851 over the step of 1.5 gives the gain 1.1234 that is checked for
    // each model.
    IdentifyByAreas(1.5, Models, Count, Areas, Coeffs, Sampled(Y, 0.5, 11));
    ASSERT_EQ(Count, 9);
    const double A[] = {2.2443079064782245, -3.293070943368717, 3.7313558403685896, -3.468462959110072,
                        2.735612314311526};
    const double C[] = {1, 2.2443079064782245, 1.7438470357119535, 0.2544203755094241, -0.2657658873448918,
                        0.02394246503579822};
    for (int j = 0; j < 5; ++j)
        EXPECT_NEAR(Areas[j], A[j], 1e-12) << j;
    // Coeffs[0] is 1, and Coeffs[1] equals Areas[0].
    for (int k = 0; k < 6; ++k)
        EXPECT_NEAR(Coeffs[k], C[k], 1e-12) << k;

    struct Model {
        int k;
        std::vector<double> Num, Den;
    };
    const Model Expected[] = {
        {4, {1}, {1, C[1], C[2], C[3], C[4], C[5]}},
        {5, {1, -0.14589603921627958}, {1, 2.098411867261945, 1.4164114013750002}},
        {6, {1, 1.044593566111797}, {1, 3.2889014725900214, 4.088236635192944, 2.07603176929726}},
        {7, {1, 0.09008855604078117}, {1, 2.3343964625190057, 1.9460334943174853, 0.4115210369127106,
                                       -0.24284552308789448}},
        {8, {1, 0.20706437822200807, 0.12219219124114744}, {1, 2.4513722847002324, 2.330755448146751,
                                                             0.8897458785858181}},
    };
    // Only models 4 to 8 are compared here, and their degrees must match exactly.
    for (const Model &M : Expected) {
        const TransferFunction &F = Models[M.k];
        ASSERT_EQ(F.NumOrder + 1u, M.Num.size()) << M.k;
        ASSERT_EQ(F.DenOrder + 1u, M.Den.size()) << M.k;
        for (std::size_t i = 0; i < M.Num.size(); ++i)
            EXPECT_NEAR(F.Num[i], M.Num[i], 1e-10) << M.k << " num " << i;
        for (std::size_t i = 0; i < M.Den.size(); ++i)
            EXPECT_NEAR(F.Den[i], M.Den[i], 1e-10) << M.k << " den " << i;
        EXPECT_NEAR(F.Gain, 1.1234239330017173, 1e-15);
    }

    // m = 11: the sums reach entry 12, which is normalised like the others
    // (the raw value would give 2.0879761912403180).
    IdentifyByAreas(1.5, Models, Count, Areas, Coeffs, Sampled(Y, 0.5, 12));
    EXPECT_NEAR(Areas[0], 2.3464321856304395, 1e-12);
}

TEST(StepIndices, Overshoot)
{
    const std::vector<double> Y = {0, 0.5, 1.2, 1.1, 0.95, 1.02, 1, 1, 1, 1, 1};
    TypePPK Idx;
    uint8_t Status = 9;
    // Static error is 1.1 - 1 = 0.1, overshoot 1.2 - 1 = 0.2, second peak 1.02 - 1 = 0.02 and
    // decay 1 - 0.02/0.2 = 0.9.
    StepIndices(1.1, Idx, Status, Table(Y));
    ASSERT_EQ(Status, 0);
    EXPECT_EQ(Idx.FinalValue, 1);
    EXPECT_NEAR(Idx.StaticError, 0.1, 1e-15);
    EXPECT_NEAR(Idx.Overshoot, 0.2, 1e-15);
    EXPECT_NEAR(Idx.SecondPeak, 0.02, 1e-15);
    EXPECT_NEAR(Idx.Decay, 0.9, 1e-12);
    EXPECT_NEAR(Idx.RelOvershoot, 0.2, 1e-15);
    // 0.95 at t = 4 is the last sample 0.05 off the final value, and the later 1.02 stays closer.
    EXPECT_EQ(Idx.SettleTime, 4);

    // The same response downwards settles at the same time.
    std::vector<double> Down;
    for (double V : Y)
        Down.push_back(-V);
    // Negating both the response and the step leaves every distance from the final value the same,
    // so the settle time matches.
    StepIndices(-1, Idx, Status, Table(Down));
    ASSERT_EQ(Status, 0);
    EXPECT_EQ(Idx.FinalValue, -1);
    EXPECT_EQ(Idx.SettleTime, 4);
}

TEST(StepIndices, MonotonicFlatAndFailedResponses)
{
    std::vector<double> Y;
    for (int i = 0; i <= 10; ++i)
        Y.push_back(1 - std::exp(-i));
    TypePPK Idx;
    uint8_t Status = 9;
    StepIndices(1, Idx, Status, Table(Y));
    ASSERT_EQ(Status, 0);
    EXPECT_EQ(Idx.Overshoot, 0);
    EXPECT_EQ(Idx.Decay, 1);
    // At t = 2 the response is 0.135 short and from t = 3 it is under 0.05 short, so 2 is
    // expected. With no overshoot the decay is 1.
    EXPECT_EQ(Idx.SettleTime, 2);

    StepIndices(1, Idx, Status, Table({1, 1, 1, 1}));
    ASSERT_EQ(Status, 0);
    EXPECT_EQ(Idx.SettleTime, 0); // inside the band from the start

    // The last slope is at least 1 % of the last value per time unit.
    StepIndices(1, Idx, Status, Table({0, 0.5, 1, 1, 1.02}));
    // The last slope of 0.02 per unit is about 2 % of 1.02, so Status 1 marks a response that has
    // not settled.
    EXPECT_EQ(Status, 1);
    TablPK Flat = Table({0, 1, 1, 1});
    Flat.T[2] = Flat.T[1];
    StepIndices(1, Idx, Status, Flat);
    // Two equal times give Status 2, and so does an empty table.
    EXPECT_EQ(Status, 2);
    TablPK None;
    StepIndices(1, Idx, Status, None);
    EXPECT_EQ(Status, 2);
}

TEST(RootIndices, StabilityAndOscillation)
{
    struct Case {
        TransferFunction TF;
        uint8_t Status;
        double Stability, Oscillation;
        bool Stable;
    };
    // Stability is minus the largest real part among the poles, so it turns negative once a pole
    // lies right of the axis. Oscillation is |Re|/|Im| of the complex pair, or 1000000 when there
    // is none.
    const Case Cases[] = {
        {Den({2, 2, 1}), 0, 1, 1, true},
        {Den({2, -2, 1}), 0, -1, 1, false},
        {Den({1, 3, 5, 1}), 0, 0.3173849932929516, 0.885908447333358, true},
        {Den({2, 3, 1}), 0, 1, 1000000, true},
        {Den({3}), 1, 1000000, 1000000, true}, // no poles at all
        // Poles the rectangle search misses count as well.
        {Den({-1, 0, 0, 1}), 0, -1, 0.5 / std::sqrt(0.75), false},
        {Den({0.536 * 0.9997, 0.9997 + 0.536 * 1.72, 1.72 + 0.536, 1}), 0, 0.536, 0.86 / 0.51, true},
        // Poles that cannot be found give no verdict.
        {Den({1, NAN, 1, 1}), 1, 1000000, 1000000, false},
    };
    for (const Case &C : Cases) {
        TypeKPK Idx;
        uint8_t Status = 9;
        // For s^3 + 5s^2 + 3s + 1 the poles are about -4.365 and -0.317 ± 0.358j, giving 0.317 and
        // 0.317/0.358 = 0.886. For (s + 0.536)(s^2 + 1.72s + 0.9997) the real pole -0.536 lies
        // nearest the axis, and the pair -0.86 ± 0.51j gives 0.86/0.51.
        RootIndices(Idx, Status, C.TF);
        EXPECT_EQ(Status, C.Status) << C.TF.Den[0];
        EXPECT_NEAR(Idx.Stability, C.Stability, 1e-7) << C.TF.Den[0];
        EXPECT_NEAR(Idx.Oscillation, C.Oscillation, 1e-6) << C.TF.Den[0];
        EXPECT_EQ(Idx.Stable, C.Stable) << C.TF.Den[0];
    }
}

TEST(FreqIndices, PeaksCrossingAndUnityGain)
{
    // T1 carries all four columns, while T2 and T3 only need amplitudes.
    TablAFH T1, T2, T3;
    T1.Count = 4;
    const double Re1[] = {0, 1, -0.5, -0.4, -0.1}, Im1[] = {0, -2, -1, 0.2, 0.05};
    const double Amp1[] = {0, 2.5, 1.5, 0.8, 0.3}, Ph1[] = {0, -60, -110, -190, -200};
    for (int k = 0; k <= 4; ++k) {
        T1.W[k] = k;
        T1.Re[k] = Re1[k];
        T1.Im[k] = Im1[k];
        T1.Amp[k] = Amp1[k];
        T1.Phase[k] = Ph1[k];
    }
    T2.Count = T3.Count = 3;
    const double Amp2[] = {0, 1, 3, 2}, Amp3[] = {0, 1, 2, 5};
    for (int k = 0; k <= 3; ++k) {
        T2.W[k] = T3.W[k] = k;
        T2.Amp[k] = Amp2[k];
        T3.Amp[k] = Amp3[k];
    }
    TypeFPK Idx;
    uint8_t Status = 9;
    FreqIndices(Idx, Status, T1, T2, T3);
    EXPECT_EQ(Status, 2); // T3 is still rising at its last point
    EXPECT_EQ(Idx.MaxAmp2, 3);
    EXPECT_EQ(Idx.PeakFreq2, 2);
    EXPECT_EQ(Idx.MaxAmp3, 5);
    EXPECT_EQ(Idx.PeakFreq3, 3);
    // Im turns from -1 to 0.2 between k = 2 and 3, and the expected 0.4 equals |Re| at k = 3.
    EXPECT_EQ(Idx.CrossDistance, 0.4);
    // The amplitude falls past 1 between k = 2 and 3, and -370 is the phase -190 at k = 3 minus
    // 180.
    EXPECT_EQ(Idx.PhaseAtUnity, -370);

    // T2 rising at its end, T3 not; no crossing and no unity gain.
    T2.Amp[3] = 4;
    T3.Amp[3] = 1;
    for (int k = 0; k <= 4; ++k)
        T1.Im[k] = -1, T1.Amp[k] = 2;
    T1.Phase[0] = 10;
    FreqIndices(Idx, Status, T1, T2, T3);
    EXPECT_EQ(Status, 1);
    // Im is -1 throughout, so there is no crossing and the distance is 2. The amplitude stays at
    // 2, so the phase is Phase[0] - 180 = -170.
    EXPECT_EQ(Idx.CrossDistance, 2);
    EXPECT_EQ(Idx.PhaseAtUnity, -170);

    // A repeated frequency gives Status 3.
    T1.W[2] = T1.W[1];
    FreqIndices(Idx, Status, T1, T2, T3);
    EXPECT_EQ(Status, 3);
}

TEST(TableDistance, SumOfSquaresOverTheCommonEntries)
{
    const TablPK A = Table({1, 2, 3}), B = Table({1, 0, 5, 9, 9, 9});
    EXPECT_EQ(TableDistance(A, A), 0);
    // Only entries 0 to 2 are common, so the sum is 0 + (2 - 0)^2 + (3 - 5)^2 = 8.
    EXPECT_EQ(TableDistance(A, B), 8);
    TablPK Huge = B;
    // A Count far beyond the table size still gives 0.
    Huge.Count = 100000;
    EXPECT_EQ(TableDistance(Huge, Huge), 0);
    EXPECT_EQ(ByteIdentity(200), 200);
}
