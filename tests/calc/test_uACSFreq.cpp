/*
 * Checks frequency-domain calculations on transfer functions built by Tf from numerator and
 * denominator coefficients (constant term first), a gain and an optional delay. FreqResponse fills
 * a TablAFH from entry 1 on with frequency, real and imaginary parts, amplitude and phase.
 * LoopFreqResponse fills five such tables for a controller and a plant in one loop. DPartition
 * fills a TablD with Kp, Ki and Kd values on the stability boundary. Point counts above the table
 * size are clamped to 200.
 */
#include "uACSFreq.h"

#include <gtest/gtest.h>

#include "TransferFunctionOf.h"

#include <cmath>
#include <complex>
#include <vector>

namespace {

void ExpectPoint(const TablAFH &T, int k, double Re, double Im)
{
    EXPECT_NEAR(T.Re[k], Re, 1e-12) << k;
    EXPECT_NEAR(T.Im[k], Im, 1e-12) << k;
    EXPECT_NEAR(T.Amp[k], std::hypot(Re, Im), 1e-12) << k;
}

} // namespace

TEST(FreqResponse, DelayedLagHasAContinuousPhase)
{
    // e^-s/(s + 1): phase -atan(w) - w, past -180 and on.
    TablAFH T;
    // The grid runs 0.1, 0.6, 1.1 and so on. At w = 0.1 the phase is -atan(0.1) - 0.1 rad = -5.71
    // - 5.73 = -11.44 degrees.
    FreqResponse(0, true, 0.1, 0.5, 10, T, Tf({1}, {1, 1}, 1, 1));
    ASSERT_EQ(T.Count, 10);
    struct Point {
        double Re, Im, Phase;
    };
    const Point P[] = {
        {0.9752681421914287, -0.19736023086597104, -11.440171088807876},
        {0.35775744917107144, -0.7792969428976783, -65.34122423992291},
        {-0.23834026001900524, -0.6290330740405295, -110.75166845829682},
        {-0.4574486761707014, -0.2676557211683828, -149.6678640128482},
        {-0.42838923744223517, 0.0364080319798202, -184.8577919156013},
        {-0.2831433402196848, 0.22067131274971638, -217.93151570859226},
        {-0.10631811534556833, 0.28800549513797136, -249.7382198947139},
        {0.049879310854392685, 0.26295492421903877, -280.7406952503421},
        {0.15609838342677218, 0.17827373901464424, -311.2057349995577},
        {0.20121056361818057, 0.0681224109898338, -341.2958120322862},
    };
    for (int k = 1; k <= 10; ++k) {
        EXPECT_NEAR(T.W[k], 0.1 + 0.5 * (k - 1), 1e-12);
        ExpectPoint(T, k, P[k - 1].Re, P[k - 1].Im);
        // From k = 5 the phase goes on below -180 rather than jumping back to +180.
        EXPECT_NEAR(T.Phase[k], P[k - 1].Phase, 1e-9) << k;
    }
    // Entry 0 lies outside the grid and stays 0.
    EXPECT_EQ(T.W[0], 0);
}

TEST(FreqResponse, OscillationIndexMode)
{
    // m = 0.2 at w = 2: s = -0.4 + 2j.
    TablAFH T;
    FreqResponse(0.2, false, 2, 1, 1, T, Tf({1, 0.5}, {3, 2, 1}, 2.5, 0.3));
    ASSERT_EQ(T.Count, 1);
    ExpectPoint(T, 1, -0.3710114138197005, -1.1851039264591279);

    // 5000 points are clamped to 200, and -1 gives no points.
    FreqResponse(0, true, 1, 1, 5000, T, Tf({1}, {1, 1}, 1));
    EXPECT_EQ(T.Count, 200);
    FreqResponse(0, true, 1, 1, -1, T, Tf({1}, {1, 1}, 1));
    EXPECT_EQ(T.Count, 0);
}

TEST(FreqResponse, PoleOnTheAxisGivesTheMarker)
{
    TablAFH T;
    // s = 0 is the pole, so Re[1] holds InfinityPart; at w = 1 the value is 1/j = -j.
    FreqResponse(0, true, 0, 1, 2, T, Tf({1}, {0, 1}, 1)); // 1/s at w = 0
    EXPECT_EQ(T.Re[1], InfinityPart);
    EXPECT_NEAR(T.Re[2], 0, 1e-12);
    EXPECT_NEAR(T.Im[2], -1, 1e-12);
}

TEST(LoopFreqResponse, FiveTablesOfTheLoop)
{
    // PI (1 + s)/s with 2e^-0.2s/(s + 1)^2.
    TablAFH T1, T2, T3, T4, T5;
    LoopFreqResponse(0, true, 0.5, 0.5, 3, T1, T2, T3, T4, T5, Tf({1, 1}, {0, 1}, 1), Tf({2}, {1, 2, 1}, 1, 0.2));
    struct Row {
        int k;
        const TablAFH *T;
        double Re, Im;
    };
    // T3 and T4 add up to 1 at each point, as in 1.0914 - 0.0914 at k = 1, with opposite imaginary
    // parts.
    const Row Rows[] = {
        {1, &T1, -1.9114735977146915, -3.024279862254758}, {1, &T2, 1.5898417472028799, 1.1703373319843695},
        {1, &T3, 1.0913569984612221, -0.30312356980503247}, {1, &T4, -0.09135699846122224, 0.30312356980503247},
        {1, &T5, 0.3395208276142574, 0.3759180854234823},   {2, &T1, -1.1787359086363027, -0.7813972470461804},
        {2, &T2, 0.35747181727260546, 1.5627944940923608},  {2, &T3, 1.27817598269014, -1.2161291411830633},
        {2, &T4, -0.27817598269014, 1.2161291411830633},    {2, &T5, 1.2471525619366017, 0.031023420753538217},
        {3, &T1, -0.7091384370665634, -0.2100743299009627}, {3, &T2, -1.7027664017647695, 0.39996905405413896},
        {3, &T3, -1.2594405590838371, -1.6318775730061552}, {3, &T4, 2.259440559083837, 1.6318775730061554},
        {3, &T5, -0.11874612259366168, -1.7110416547352632},
    };
    for (const Row &R : Rows)
        ExpectPoint(*R.T, R.k, R.Re, R.Im);
    for (const TablAFH *T : {&T1, &T2, &T3, &T4, &T5}) {
        EXPECT_EQ(T->Count, 3);
        EXPECT_DOUBLE_EQ(T->W[3], 1.5);
        // The first phase is the plain argument, since there is no earlier point to continue from.
        EXPECT_NEAR(T->Phase[1], std::arg(std::complex<double>(T->Re[1], T->Im[1])) * 180 / M_PI, 1e-9);
    }
}

TEST(DPartition, PiBoundaryOfASecondOrderPlant)
{
    // 1/(s + 1)^2 on s = jw: Ki = 2w^2, Kp = w^2 - 1; at w = 0 the point s = j*Step/5.
    TablD T;
    // At w = 0.5, Ki = 2*0.25 = 0.5 and Kp = 0.25 - 1 = -0.75. For the w = 0 point, Step/5 = 0.1
    // gives Ki = 0.02 and Kp = -0.99.
    DPartition(0, 0, 0, 0.5, 3, true, T, Tf({1}, {1, 2, 1}, 1));
    ASSERT_EQ(T.Count, 3);
    const double W[] = {0, 0.5, 1}, Ki[] = {0.02, 0.5, 2}, Kp[] = {-0.99, -0.75, 0};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_DOUBLE_EQ(T.W[k], W[k - 1]);
        EXPECT_NEAR(T.Ki[k], Ki[k - 1], 1e-12) << k;
        EXPECT_NEAR(T.Kp[k], Kp[k - 1], 1e-12) << k;
        EXPECT_EQ(T.Kd[k], 0);
    }
}

TEST(DPartition, PidPointsLieOnTheBoundary)
{
    // Every point makes s*D(s) + (Kd*s^2 + Kp*s + Ki)*G(s) vanish at s = jw,
    // with Kd = Alpha*Kp^2/Ki.
    const TransferFunction Plant = Tf({1}, {1, 2, 1}, 1, 0.5);
    TablD T;
    // With Alpha = 0.25 at k = 1: 0.25 * 0.4793^2 / 0.6011 = 0.0955, which is Kd.
    DPartition(0, 0.25, 0.5, 0.5, 3, true, T, Plant);
    const double Ki[] = {0.6011163477878844, 1.8775825618903728, 3.444763617444221};
    const double Kp[] = {-0.4792803570284607, 0.958851077208406, 2.959527366162279};
    const double Kd[] = {0.09553460884846303, 0.12241743810962728, 0.6356606144692353};
    for (int k = 1; k <= 3; ++k) {
        EXPECT_NEAR(T.Ki[k], Ki[k - 1], 1e-10) << k;
        EXPECT_NEAR(T.Kp[k], Kp[k - 1], 1e-10) << k;
        EXPECT_NEAR(T.Kd[k], Kd[k - 1], 1e-10) << k;
        const std::complex<double> s(0, T.W[k]);
        const std::complex<double> G = std::exp(-0.5 * s), D = (s + 1.0) * (s + 1.0);
        // The residual ties all three gains to the boundary equation independently of the listed
        // values.
        EXPECT_LT(std::abs(s * D + (T.Kd[k] * s * s + T.Kp[k] * s + T.Ki[k]) * G), 1e-9) << k;
    }
    DPartition(0, 0.25, 0.5, 0.5, 255, true, T, Plant);
    EXPECT_EQ(T.Count, 200);
}
