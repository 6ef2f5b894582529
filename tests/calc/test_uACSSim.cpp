#include "uACSSim.h"

#include "uACSBlocks.h"

#include <gtest/gtest.h>

#include "CloseLagsPlant.h"
#include "PolynomialFromRoots.h"
#include "TransferFunctionOf.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Every test starts from the default set-up and leaves dt as it found it.
class Simulation : public ::testing::Test {
protected:
    TablPK Y1, E1, U1, Y2, E2, U2;

    void SetUp() override
    {
        ASRData = TASRdata{};
        SetASRDefaults();
    }
    void TearDown() override { dt = 1; }

    void Loop() { SimulateLoop(Y1, E1, U1, Y2, E2, U2); }
    void Relay() { SimulateRelay(Y1, E1, U1, Y2, E2, U2); }

    void ExpectEmpty()
    {
        for (const TablPK *T : {&Y1, &E1, &U1, &Y2, &E2, &U2}) {
            EXPECT_EQ(T->Count, 0);
            EXPECT_EQ(T->Y[0], 0);
        }
    }
};

struct Samples {
    int Index[7];
    double Y[7];
    double U[7];
};

// Samples k = 0, 1, 2, 3, 5, 10, 20 of the first set, from an independent
// simulation of the same difference equations (its plant coefficients come
// from multiplying polynomials out; the rounding differs by some 1e-8).
void ExpectSamples(const TablPK &Y, const TablPK &U, const Samples &S)
{
    for (int j = 0; j < 7; ++j) {
        EXPECT_NEAR(Y.Y[S.Index[j]], S.Y[j], 1e-6) << "y at " << S.Index[j];
        EXPECT_NEAR(U.Y[S.Index[j]], S.U[j], 1e-6) << "u at " << S.Index[j];
    }
}

} // namespace

TEST_F(Simulation, DefaultLoopTimeGridAndFirstSamples)
{
    Loop();
    EXPECT_DOUBLE_EQ(dt, 0.002);
    EXPECT_EQ(Y1.Count, 20);
    EXPECT_EQ(U2.Count, 200);
    for (int k = 0; k <= 20; ++k)
        EXPECT_NEAR(Y1.T[k], k, 1e-12);
    for (int k = 0; k <= 200; ++k)
        EXPECT_NEAR(E2.T[k], k * 0.1, 1e-9);
    // The first sample holds the values after the first step.
    EXPECT_EQ(Y1.Y[0], 0);
    EXPECT_EQ(E1.Y[0], 1);
    EXPECT_NEAR(U1.Y[0], 0.4002, 1e-15);
    EXPECT_NEAR(E1.Y[3], 0.5305752382471266, 1e-6);
    const Samples PI{{0, 1, 2, 3, 5, 10, 20},
                     {0.0, 0.01425138687269471, 0.1789672954355345, 0.4700616230707529, 1.0220270722726763,
                      0.8553066319502562, 0.9874507154415519},
                     {0.4002, 0.4943588938518023, 0.5204288310119338, 0.4722378637831133, 0.29759538720000867,
                      0.33594672167805173, 0.34539128615665665}};
    ExpectSamples(Y1, U1, PI);
    EXPECT_EQ(Y1.Y[21], 0);
}

TEST_F(Simulation, PidForEveryKindButOne)
{
    ASRData.ControllerKind = 2;
    Loop();
    const Samples PID{{0, 1, 2, 3, 5, 10, 20},
                      {0.0, 0.26897825776474066, 0.8077794045742807, 0.7598199716062407, 0.7050702019569207,
                       0.8606757503728589, 1.0055887077456787},
                      {750.4002, -0.7401283003408707, -0.06289615955742534, 0.47087756966510597,
                       0.2587043379068916, 0.33621561446287274, 0.3605264643691495}};
    ExpectSamples(Y1, U1, PID);
}

TEST_F(Simulation, FirstOrderPlantWithPiFollowsTheContinuousLoop)
{
    // PI (1 + 1/s) on 1/(s + 1): the loop is 1/(s + 1), y = 1 - e^-t.
    TASRdata &D = ASRData;
    D.Plant.Den = {1, 1};
    D.Plant.DenOrder = 1;
    D.Plant.Gain = 1;
    D.Plant.Delay = 0;
    D.IntegralGain = 1;
    D.PropGain = 1;
    D.Points = 10;
    Loop();
    EXPECT_DOUBLE_EQ(dt, 0.001);
    // Entry 0 holds the output after the first step: u = (1 + 0.001)*1, y = u/1001.
    EXPECT_NEAR(Y1.Y[0], 1.001 / 1001, 1e-15);
    for (int k = 0; k <= 10; ++k)
        EXPECT_NEAR(Y1.Y[k], 1 - std::exp(-k), 2e-3) << k;
}

TEST_F(Simulation, InitialStateStartsPlantAndDelay)
{
    // The delay of 0.5 gives its initial value for 249 steps of 0.002.
    ASRData.InitState[0] = 0.7;
    Loop();
    for (int k = 0; k <= 4; ++k) {
        EXPECT_EQ(Y2.Y[k], 0.7) << k;
        EXPECT_NEAR(E2.Y[k], 0.3, 1e-15) << k;
    }
    EXPECT_NE(Y2.Y[6], 0.7);
}

TEST_F(Simulation, RelayKinds)
{
    ASRData.ControllerKind = 3;
    Relay();
    EXPECT_EQ(U1.Y[0], 10); // the remembered output starts high
    const Samples Two{{0, 1, 2, 3, 5, 10, 20},
                      {0.0, 0.3440888243399722, 4.004826135155073, 8.364451553366584, -1.048011469643026,
                       11.581322901524006, -3.8418727952640195},
                      {10, 10, -10, -10, 10, -10, 10}};
    ExpectSamples(Y1, U1, Two);

    ASRData.ControllerKind = 4;
    Relay();
    EXPECT_EQ(U1.Y[0], 0); // an error of 1 lies in the dead zone
    EXPECT_EQ(Y1.Y[20], 0);
    ASRData.SetPoint = 3;
    Relay();
    const Samples Three{{0, 1, 2, 3, 5, 10, 20},
                        {0.0, 0.3440888243399722, 4.003483862750812, 7.8447952242209915, -0.7358984171259279,
                         9.034196139696766, -4.494986159948207},
                        {10, 10, 0, -10, 10, -10, 10}};
    ExpectSamples(Y1, U1, Three);

    ASRData.ControllerKind = 7;
    Relay();
    EXPECT_EQ(U1.Y[5], 0);
    EXPECT_EQ(Y1.Y[20], 0);
}

TEST_F(Simulation, DigitalControllerActsOnlyAtItsSampleInstants)
{
    ASRData.ControllerKind = 5;
    Relay();
    const Samples Digital{{0, 1, 2, 3, 5, 10, 20},
                          {0.0, 0.013763552973672367, 0.1600054798541779, 0.3923367489617846, 0.7448900923440022,
                           0.43278062107203596, 0.5105410230880254},
                          {0.4, 0.394548920543282, 0.3361632972586602, 0.24325610358868532, 0.10210881711920977,
                           0.2268519091080485, 0.1957733836975537}};
    ExpectSamples(Y1, U1, Digital);
    // Between two instants the control holds.
    for (int k = 0; k <= 9; ++k)
        EXPECT_EQ(U2.Y[k], 0.4) << k;
    EXPECT_NEAR(U2.Y[10], 0.394548920543282, 1e-9);
}

TEST_F(Simulation, UntrustedSetUpsGiveEmptyTables)
{
    struct Case {
        int32_t Points;
        double Period, Start, Delay;
    };
    const Case Cases[] = {
        {0, 1, 0, 0.5},     {-5, 1, 0, 0.5},       {20, 0, 0, 0.5},   {20, -1, 0, 0.5},
        {20, NAN, 0, 0.5},  {20, 1, INFINITY, 0.5}, {20, 1, -100, 0.5}, {20, 1, 0, NAN},
        {20, 1, 0, INFINITY},
    };
    for (const Case &C : Cases) {
        SetASRDefaults();
        ASRData.Points = C.Points;
        ASRData.Period = C.Period;
        ASRData.StartTime = C.Start;
        ASRData.Plant.Delay = C.Delay;
        Y1.Count = 5;
        Y1.Y[0] = 3;
        dt = 1;
        Loop();
        ExpectEmpty();
        Relay();
        ExpectEmpty();
        EXPECT_EQ(dt, 1) << C.Points << " " << C.Period << " " << C.Start << " " << C.Delay;
    }
}

TEST_F(Simulation, OversizedSetUpsStayInTheTables)
{
    TASRdata &D = ASRData;
    D.Points = 100000; // at most 200 points
    D.Plant.DenOrder = 250;
    D.Plant.NumOrder = 200;
    Loop();
    EXPECT_EQ(Y1.Count, 200);
    EXPECT_NEAR(Y1.T[200], 200, 1e-9);

    // A late start: samples are taken only from StartTime on, at its pace.
    SetASRDefaults();
    D.StartTime = 9980;
    D.ControllerKind = 5;
    Relay();
    EXPECT_EQ(Y1.Count, 20);
    EXPECT_NEAR(dt, 1, 1e-12);
    EXPECT_EQ(Y1.T[0], 9980);
    EXPECT_EQ(Y1.T[20], 10000);
    EXPECT_EQ(Y1.T[21], 0);
    EXPECT_EQ(U1.Y[0], 0.4);
}

TEST(StepResponse, DelayedFirstOrder)
{
    TransferFunction TF;
    TF.Den = {1, 1};
    TF.DenOrder = 1;
    TF.Num = {1};
    TF.Gain = 1;
    TF.Delay = 2;
    TablPK T;
    std::string Text;
    StepResponse(1, 0, 0.5, false, 10, PFVector{}, TF, T, Text);
    EXPECT_EQ(Text, "y(t) =   1.0000  -1.0000*exp( -1.0000*(t-   2))");
    EXPECT_EQ(T.Count, 10);
    const double Y[] = {0, 0, 0, 0, 0, 0.3934693402873666, 0.6321205588285577, 0.7768698398515702, 0.8646647167633873,
                        0.9179150013761012};
    for (int k = 1; k <= 10; ++k) {
        EXPECT_DOUBLE_EQ(T.T[k], (k - 1) * 0.5);
        EXPECT_NEAR(T.Y[k], Y[k - 1], 1e-12) << k;
    }
}

TEST(StepResponse, UndampedSecondOrder)
{
    TransferFunction TF;
    TF.Den = {1, 0, 1};
    TF.DenOrder = 2;
    TF.Num = {1};
    TF.Gain = 1;
    TablPK T;
    std::string Text;
    StepResponse(1, 0.5, 0.5, false, 5, PFVector{}, TF, T, Text);
    EXPECT_EQ(Text, "y(t) =   1.0000 + 2*( -0.5000*cos(  1.0000*t) -   0.0000*sin(  1.0000*t))");
    const double Y[] = {0.12241743810962724, 0.45969769413186023, 0.9292627983322971, 1.4161468365471424,
                        1.8011436155469336};
    for (int k = 1; k <= 5; ++k)
        EXPECT_NEAR(T.Y[k], Y[k - 1], 1e-12) << k;
}

TEST(StepResponse, InitialStateEntersOnlyItsOwnTerms)
{
    // 1/(s + 1) from y(0) = 0.5: y = 1 - 0.5e^-t, final value 1.
    TransferFunction TF;
    TF.Den = {1, 1};
    TF.DenOrder = 1;
    TF.Num = {1};
    TF.Gain = 1;
    PFVector Init{};
    Init[0] = 0.5;
    TablPK T;
    std::string Text;
    StepResponse(1, 0, 1, true, 4, Init, TF, T, Text);
    EXPECT_EQ(Text, "y(t) =   1.0000  -0.5000*exp( -1.0000*t)");
    for (int k = 1; k <= 4; ++k)
        EXPECT_NEAR(T.Y[k], 1 - 0.5 * std::exp(-(k - 1)), 1e-12);

    // y'' + 3y' + 2y = 2 from y(0) = 1, y'(0) = 0.5: y = 1 + 0.5e^-t - 0.5e^-2t.
    TF.Den = {2, 3, 1};
    TF.DenOrder = 2;
    TF.Gain = 2;
    Init[0] = 1;
    Init[1] = 0.5;
    StepResponse(1, 0, 0.25, true, 5, Init, TF, T, Text);
    const double Y[] = {1.0, 1.0861350616793857, 1.1193256092705954, 1.1246181962962924, 1.1162720789674148};
    for (int k = 1; k <= 5; ++k)
        EXPECT_NEAR(T.Y[k], Y[k - 1], 1e-12) << k;
}

TEST(StepResponse, ResponseTransferFunction)
{
    TransferFunction TF;
    TF.Den = {2, 3, 1};
    TF.DenOrder = 2;
    TF.Num = {1, 4, 7}; // entries above the order are not read
    TF.NumOrder = 1;
    TF.Gain = 2;
    TF.Delay = 0.3;
    TransferFunction R;
    PFVector Init{};
    Init[0] = 1;
    Init[1] = 0.5;
    ASSERT_TRUE(BuildResponseTF(1.5, Init, false, R, TF));
    EXPECT_EQ(R.DenOrder, 3);
    EXPECT_EQ(R.Den[0], 0);
    EXPECT_EQ(R.Den[3], 1);
    EXPECT_EQ(R.NumOrder, 1);
    EXPECT_EQ(R.Num[0], 3);
    EXPECT_EQ(R.Num[1], 12);
    EXPECT_EQ(R.Num[2], 0);
    EXPECT_EQ(R.Gain, 1);
    EXPECT_EQ(R.Delay, 0.3);
    ASSERT_TRUE(BuildResponseTF(1.5, Init, true, R, TF));
    EXPECT_EQ(R.NumOrder, 2);
    EXPECT_EQ(R.Num[0], 3);            // 1.5*2*1
    EXPECT_EQ(R.Num[1], 12 + 3 + 0.5); // 1.5*2*4 + 3*1 + 1*0.5
    EXPECT_EQ(R.Num[2], 1);            // 1*1

    // Order 10 leaves no room for the step: an empty response.
    TF.DenOrder = 10;
    EXPECT_FALSE(BuildResponseTF(1, Init, false, R, TF));
    TablPK T;
    T.Count = 7;
    std::string Text;
    StepResponse(1, 0, 1, false, 10, Init, TF, T, Text);
    EXPECT_EQ(T.Count, 0);
    EXPECT_EQ(Text, "y(t) =");
}

TEST(StepResponse, APlantWhosePolesTheSearchMissesFollowsItsClosedForm)
{
    // Poles -0.86 +- 0.51j and -0.536, none of which the rectangle search
    // finds; gain Den(0), so the response settles at 1.
    using Cx = std::complex<double>;
    const std::vector<Cx> P = {Cx(-0.86, 0.51), Cx(-0.86, -0.51), -0.536};
    TransferFunction TF;
    TF.Den = {0.536 * 0.9997, 0.9997 + 0.536 * 1.72, 1.72 + 0.536, 1};
    TF.DenOrder = 3;
    TF.Num = {1};
    TF.Gain = TF.Den[0];
    TablPK T;
    std::string Text;
    ASSERT_TRUE(StepResponse(1, 0, 0.5, false, 40, PFVector{}, TF, T, Text));
    ASSERT_EQ(T.Count, 40);
    // y(t) = 1 + sum over the poles p of K e^(pt) / (p * prod(p - q)), q the other poles.
    for (int k = 1; k <= 40; ++k) {
        const double t = (k - 1) * 0.5;
        Cx y = 1;
        for (std::size_t i = 0; i < P.size(); ++i) {
            Cx d = P[i];
            for (std::size_t j = 0; j < P.size(); ++j)
                if (j != i)
                    d *= P[i] - P[j];
            y += TF.Gain * std::exp(P[i] * t) / d;
        }
        EXPECT_NEAR(T.Y[k], y.real(), 1e-9) << t;
    }
    EXPECT_NE(Text.find("2*exp( -0.8600*t)*("), std::string::npos) << Text;
    EXPECT_NE(Text.find("exp( -0.5360*t)"), std::string::npos) << Text;
}

TEST(StepResponse, APlantWhosePolesCannotBeFoundGivesNoResponse)
{
    TransferFunction TF;
    TF.Den = {1, NAN, 3, 1};
    TF.DenOrder = 3;
    TF.Num = {1};
    TF.Gain = 1;
    TablPK T;
    T.Count = 7;
    std::string Text = "old";
    EXPECT_FALSE(StepResponse(1, 0, 1, false, 10, PFVector{}, TF, T, Text));
    EXPECT_EQ(T.Count, 0);
    EXPECT_EQ(Text, "y(t) =");

    PFComplexVector Poles{}, Res{};
    PFByteVector IsComplex{}, Repeated{}, Mark{};
    uint8_t Count = 9;
    EXPECT_FALSE(Residues(Poles, Res, Count, IsComplex, Repeated, Mark, TF));
    EXPECT_EQ(Count, 0);
}

namespace {

using Cx = std::complex<double>;

// The step response of Gain/Den(s), Den of degree n with the simple poles
// given: Gain/Den(0) + sum over p of Gain e^(pt) / (Den[n] p prod(p - q)).
double ClosedForm(const std::vector<double> &Den, const std::vector<Cx> &Poles, double Gain, double t)
{
    Cx y = Gain / Den[0];
    for (std::size_t i = 0; i < Poles.size(); ++i) {
        Cx d = Den.back() * Poles[i];
        for (std::size_t j = 0; j < Poles.size(); ++j)
            if (j != i)
                d *= Poles[i] - Poles[j];
        y += Gain * std::exp(Poles[i] * t) / d;
    }
    return y.real();
}

// StepResponse of the plant against its closed form, on Points samples Step apart.
void ExpectClosedForm(const std::vector<double> &Den, const std::vector<Cx> &Poles, double Step, double Tol,
                      const std::string &Name)
{
    const TransferFunction TF = Tf({1}, Den, Den[0]);
    TablPK T;
    std::string Text;
    ASSERT_TRUE(StepResponse(1, 0, Step, false, 30, PFVector{}, TF, T, Text)) << Name;
    ASSERT_EQ(T.Count, 30) << Name;
    for (int k = 1; k <= T.Count; ++k)
        EXPECT_NEAR(T.Y[k], ClosedForm(Den, Poles, TF.Gain, T.T[k]), Tol) << Name << " at t = " << T.T[k];
}

} // namespace

TEST(StepResponse, HighOrdersAndCloseLagsFollowTheirClosedForms)
{
    struct Case {
        const char *Name;
        std::vector<double> Den;
        std::vector<Cx> Poles;
        double Step, Tol;
    };
    const std::vector<Cx> Lags = {-1.0 / 2, -1.0 / 3, -1.0 / 4, -1.0 / 5, -1.0 / 6,
                                  -1.0 / 7, -1.0 / 8, -1.0 / 9, -1.0 / 10};
    const std::vector<Cx> Ninth = {-2.9488544284729165,
                                   -2.7465239008167699,
                                   -2.2158183800601085,
                                   -1.5900945159534478,
                                   -1.2516223339856737,
                                   Cx(-1.205746843133592, 0.729664378014173),
                                   Cx(-1.205746843133592, -0.729664378014173),
                                   Cx(-0.43449397335475586, 1.9674141370579529),
                                   Cx(-0.43449397335475586, -1.9674141370579529)};
    // Three poles 1 % apart: their residues are large and of both signs, and
    // still sum to the response.
    const std::vector<Cx> Cluster = {-1, -1.01, -1.02, -3};
    const std::vector<Cx> Fast = {-100, -200, -300, -400};
    const Case Cases[] = {
        // The search took one real pole twice: y(0) was 268.2.
        {"a plant of order 9",
         {287.98560634295194, 1154.9759321998911, 2099.2748498033293, 2298.4108350393431, 1699.0063431989493,
          895.70055774445166, 339.87367021126511, 88.606635285736232, 14.033395192265612, 1},
         Ninth, 0.5, 1e-9},
        // Nine lags of 2 to 10 s: y(0) was 6.3e9.
        // Residues up to 8541 and 1e4, each known to the rounding error of
        // poles this close.
        {"nine lags of 2 to 10 s", FromRoots(Lags, 3628800), Lags, 5, 1e-5},
        {"three poles 1 % apart", FromRoots(Cluster), Cluster, 0.5, 1e-5},
        // Gain 2.4e9: a value the infinity marker's band took for infinity.
        {"(s+100)(s+200)(s+300)(s+400)", FromRoots(Fast), Fast, 0.002, 1e-9},
    };
    for (const Case &C : Cases)
        ExpectClosedForm(C.Den, C.Poles, C.Step, C.Tol, C.Name);
}

TEST(StepResponse, RepeatedPolesGiveNoResponse)
{
    // The terms of single poles cannot describe a repeated pole: the response
    // was 1 for (s+1)^2, values of 4e9..8e9 for poles split a little apart,
    // and y(0) = -1.778 for (2s+1)^2(5s+1).
    const Cx Third(-0.5, std::sqrt(0.75));
    const std::vector<double> Cases[] = {
        FromRoots({-1, -1}),
        FromRoots({-1, -1, -1}),
        FromRoots({-1, -1, -3}),
        FromRoots({-1, -1, -2, -2}),
        FromRoots({Third, std::conj(Third), Third, std::conj(Third)}),
        FromRoots({-0.5, -0.5, -0.2}, 20),
        FromRoots({-0.1, -0.1, -1}, 100),
        FromRoots(std::vector<Cx>(7, -1.0)),
        FromRoots(std::vector<Cx>(9, -1.0)),
        {0, 1}, // an integrator: with the step, a double pole at 0
    };
    for (const std::vector<double> &Den : Cases) {
        TablPK T;
        T.Count = 7;
        std::string Text = "old";
        EXPECT_FALSE(StepResponse(1, 0, 1, false, 10, PFVector{}, Tf({1}, Den, 1), T, Text)) << Den[0];
        EXPECT_EQ(T.Count, 0) << Den[0];
        EXPECT_EQ(Text, "y(t) =") << Den[0];
    }
}

TEST(StepResponse, RandomStablePlantsHaveTheirPolesAndFollowTheirClosedForms)
{
    // Poles drawn from [-3, -0.05] and from [-0.3, -0.005], real or in pairs,
    // at least 3 % of the range apart: the roots match the poles as a
    // multiset, and the response follows the closed form.
    uint64_t Seed = 2026;
    auto Next = [&Seed] {
        Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(Seed >> 11) * 0x1.0p-53;
    };
    for (const auto &[Lo, Hi] : {std::pair{-3.0, -0.05}, std::pair{-0.3, -0.005}})
        for (int Case = 0; Case < 50; ++Case) {
            const int Degree = 3 + Case % 7;
            const double Range = Hi - Lo;
            std::vector<Cx> Poles;
            while (static_cast<int>(Poles.size()) < Degree) {
                const bool Pair = static_cast<int>(Poles.size()) + 2 <= Degree && Next() < 0.5;
                const Cx p(Lo + Next() * Range, Pair ? (0.05 + 0.95 * Next()) * Range : 0);
                bool Apart = true;
                for (const Cx &q : Poles)
                    Apart = Apart && std::abs(p - q) > 0.03 * Range && std::abs(std::conj(p) - q) > 0.03 * Range;
                if (!Apart)
                    continue;
                Poles.push_back(p);
                if (Pair)
                    Poles.push_back(std::conj(p));
            }
            const std::vector<double> Den = FromRoots(Poles);
            const std::string Name = "case " + std::to_string(Case) + " in [" + std::to_string(Lo) + ", " +
                                     std::to_string(Hi) + "]";
            PFComplexVector Roots{};
            uint8_t Count = 0;
            PFVector V{};
            std::copy(Den.begin(), Den.end(), V.begin());
            ASSERT_TRUE(PolyRoots(V, static_cast<uint8_t>(Degree), Roots, Count)) << Name;
            ASSERT_EQ(Count, Degree) << Name;
            std::vector<Cx> Left = Poles;
            for (int j = 1; j <= Count; ++j) {
                const Cx z(Roots[j].Re, Roots[j].Im);
                auto Nearest = std::min_element(Left.begin(), Left.end(),
                                                [&](Cx a, Cx b) { return std::abs(a - z) < std::abs(b - z); });
                EXPECT_LE(std::abs(*Nearest - z), 1e-6 * std::abs(*Nearest)) << Name << ": " << z;
                Left.erase(Nearest);
            }
            // Close poles have residues far larger than the response, known
            // only to the rounding error of the poles: 1e-4 of the final value.
            ExpectClosedForm(Den, Poles, 3 / -Hi / 30, 1e-4, Name);
        }
}

TEST(StepResponse, CloseLagsAreGivenWhereTheirResiduesReachTheAccuracyAndRefusedWhereNot)
{
    // Poles -(N + i)/N, time constants 1/N apart, beside a faster or slower
    // lag: the coefficients are exact in doubles, so the poles above are the
    // plant's own. The sum of residues at these poles rounded to doubles is
    // within 1e-9 to 1e-5 of the response, and the response is held to 1e-4
    // of its largest sample.
    auto CloseLags = [](int N, int Lags, double Beside) {
        std::vector<Cx> Poles;
        for (int i = 0; i < Lags; ++i)
            Poles.push_back(-static_cast<double>(N + i) / N);
        if (Beside != 0)
            Poles.push_back(-Beside);
        return Poles;
    };
    struct Case {
        const char *Name;
        std::vector<Cx> Poles;
        double Step;
    };
    const Case Given[] = {
        // Each of these was refused.
        {"six lags 6 % apart", CloseLags(16, 6, 0), 0.3},
        {"five lags 3 % apart and a faster one", CloseLags(32, 5, 4), 0.3},
        {"six lags 1.6 % apart", CloseLags(64, 6, 0), 0.3},
        {"seven lags 1.6 % apart and a slower one", CloseLags(64, 7, 0.25), 0.3},
        {"five lags 0.8 % apart and a slower one", CloseLags(128, 5, 0.25), 0.3},
        {"seven lags 12 % apart over one time constant", CloseLags(8, 7, 0), 1.0 / 30},
        // Given 6e-4 of its largest sample off.
        {"six lags 12 % apart over one time constant", CloseLags(8, 6, 0), 1.0 / 30},
    };
    for (const Case &C : Given) {
        const std::vector<double> Den = FromRoots(C.Poles);
        TablPK T;
        std::string Text;
        ASSERT_TRUE(StepResponse(1, 0, C.Step, false, 30, PFVector{}, Tf({1}, Den, Den[0]), T, Text)) << C.Name;
        ASSERT_EQ(T.Count, 30) << C.Name;
        std::vector<double> Expected;
        for (int k = 1; k <= T.Count; ++k)
            Expected.push_back(ClosedForm(Den, C.Poles, Den[0], T.T[k]));
        const double Size = std::fabs(*std::max_element(Expected.begin(), Expected.end(), [](double a, double b) {
            return std::fabs(a) < std::fabs(b);
        }));
        for (int k = 1; k <= T.Count; ++k)
            EXPECT_NEAR(T.Y[k], Expected[k - 1], 1e-4 * Size) << C.Name << " at t = " << T.T[k];
    }
    // Six lags 0.1 % apart: residues of 1e14, and the sum at the poles
    // rounded to doubles is off by a fifth of the response.
    TablPK T;
    std::string Text;
    EXPECT_FALSE(StepResponse(1, 0, 0.3, false, 30, PFVector{}, Tf({1}, FromRoots(CloseLags(1024, 6, 0)), 1), T, Text));
    EXPECT_EQ(T.Count, 0);
}

TEST(StepResponse, ArgumentsThatAreNoNumbersGiveNoResponse)
{
    // Each gave a table of samples that are no numbers, or of times past the
    // range of doubles, as a response.
    struct Case {
        const char *Name;
        double X, T0, Step, Delay;
    };
    const Case Cases[] = {
        {"start NaN", 1, NAN, 0.1, 0},        {"start infinite", 1, INFINITY, 0.1, 0},
        {"start -infinite", 1, -INFINITY, 0.1, 0}, {"interval infinite", 1, 0, INFINITY, 0},
        {"interval NaN", 1, 0, NAN, 0},       {"interval whose second time overflows", 1, 0, 1e308, 0},
        {"step NaN", NAN, 0, 0.1, 0},         {"step infinite", INFINITY, 0, 0.1, 0},
        {"delay NaN", 1, 0, 0.1, NAN},        {"delay infinite", 1, 0, 0.1, INFINITY},
    };
    for (const Case &C : Cases) {
        TablPK T;
        T.Count = 7;
        std::string Text = "old";
        EXPECT_FALSE(StepResponse(C.X, C.T0, C.Step, false, 10, PFVector{}, Tf({1}, {1, 1}, 1, C.Delay), T, Text))
            << C.Name;
        EXPECT_EQ(T.Count, 0) << C.Name;
        EXPECT_EQ(Text, "y(t) =") << C.Name;
    }
}

TEST(StepResponse, AResponseIsGivenOnlyWithinTheRangeOfDoubles)
{
    // 1/(1 - s) falls as 1 - e^t: at 5 s a sample, its samples overflow from
    // about 710 s on, and they were given as infinite.
    TablPK T;
    std::string Text;
    EXPECT_TRUE(StepResponse(1, 0, 5, false, 100, PFVector{}, Tf({1}, {1, -1}, 1), T, Text));
    EXPECT_NEAR(T.Y[100], -std::expm1(495.0), 1e-9 * std::expm1(495.0));
    EXPECT_FALSE(StepResponse(1, 0, 5, false, 200, PFVector{}, Tf({1}, {1, -1}, 1), T, Text));
    EXPECT_EQ(T.Count, 0);
    EXPECT_EQ(Text, "y(t) =");
}

TEST(StepResponse, CloseLagsWhosePolesRefiningThrewAwayAreRefusedOrRight)
{
    // Eight lags near 0.1 s a per cent apart beside one of 10 s: one pole was
    // refined to +35.75, and y = -1.1e11 at the second sample was given, with
    // an error estimate and a size both infinite. The response rises from 0
    // to its final value Gain/Den(0) within some per cent of a second, and
    // then on as the slow lag does.
    const TransferFunction Plant = EightCloseLagsBesideASlowOne();
    TablPK T;
    std::string Text;
    if (!StepResponse(1, 0, 0x1.0e26515faedcap-1, false, 100, PFVector{}, Plant, T, Text)) {
        EXPECT_EQ(T.Count, 0);
        return;
    }
    const double Final = Plant.Gain;
    for (int k = 1; k <= T.Count; ++k) {
        EXPECT_GE(T.Y[k], -1e-4 * Final) << "at t = " << T.T[k];
        EXPECT_LE(T.Y[k], (1 + 1e-4) * Final) << "at t = " << T.T[k];
    }
}

TEST(StepResponse, CloseLagsWhoseTimeConstantsDoublesDoNotHoldFollowAnIndependentReference)
{
    // Time constants such as 2.04 s or 0.101 s: every coefficient of the
    // denominator is rounded, and the poles are the rounded polynomial's, not
    // -1/T. The expected samples come from tools/close-lags-reference.py
    // (mpmath at 80 digits on these very coefficients); it prints these rows.
    struct Case {
        const char *Name;
        std::vector<double> Den;
        double Step;
        std::vector<double> Expected;
    };
    // clang-format off
    const Case Cases[] = {
        {"six lags of 2 s 2 % apart",
         {0x1.0000000000000p+0, 0x1.9333333333333p+3, 0x1.088b439581062p+6, 0x1.72346dc5d6388p+7, 0x1.2359e1c8b260ep+8, 0x1.e90e23f3e9e0fp+7, 0x1.55f9e316a1685p+6},
         0x1.9333333333333p+1,
         {-7.3251851141921702e-65, 0.0044647989666812176, 0.084009444902585093, 0.29721480099442743, 0.55439311242509048, 0.75853250600111488, 0.88422688343460809, 0.94953824097784112, 0.97960121880983464, 0.99223883505223243, 0.99719000975354166, 0.9990237342446765}},
        {"six lags of 0.1 s 1 % apart",
         {0x1.0000000000000p+0, 0x1.3ae147ae147aep-1, 0x1.42bbecaab8a5dp-3, 0x1.60d11607a941bp-6, 0x1.b1e46dd5bb837p-10, 0x1.1c91f3baaff68p-14, 0x1.370b2a30218cbp-20},
         0x1.3ae147ae147aep-3,
         {3.597901710184153e-63, 0.0044582916122082976, 0.083941936169793771, 0.29710767172878588, 0.55433946278737589, 0.75855541304383978, 0.8842878056695701, 0.94959820965985231, 0.97964381416941504, 0.99226389104683344, 0.99720296420076149, 0.99902981958171744}},
        {"five lags of 10 s 3 % apart and one of 1 s",
         {0x1.0000000000000p+0, 0x1.b000000000000p+5, 0x1.260999999999ap+10, 0x1.96d8000000000p+13, 0x1.24740b5dcc63fp+16, 0x1.7f5191b71758ep+17, 0x1.045378d4fdf3bp+17},
         0x1.b000000000000p+3,
         {-1.5223438592486499e-69, 0.0074809920813135823, 0.10313250570024085, 0.31818295083784259, 0.55947404825499336, 0.74967237650685781, 0.87107684020912779, 0.93846281703560364, 0.97233400437456707, 0.98814562817431784, 0.99511637993037638, 0.9980527356551786}},
        {"seven lags of 0.5 s 5 % apart and one of 20 s",
         {0x1.0000000000000p+0, 0x1.8066666666666p+4, 0x1.5dbcccccccccdp+6, 0x1.22a1e147ae148p+7, 0x1.10bdaf4f0d845p+7, 0x1.34fa06277c45dp+6, 0x1.a50b4da3c2118p+4, 0x1.3f06bcd35a858p+2, 0x1.9e69fbe76c8b4p-2},
         0x1.8066666666666p+2,
         {6.4466519921962006e-68, 0.097381002766954425, 0.32726991171128506, 0.50178056846229724, 0.63102528840474603, 0.72674221708039533, 0.79762890631927297, 0.85012664920295178, 0.88900578204823788, 0.91779915272992008, 0.93912314157791921, 0.95491540520056162}},
        {"eight lags of 0.1 s 2 % apart and one of 10 s",
         {0x1.0000000000000p+0, 0x1.5b645a1cac083p+3, 0x1.1c2cf52b90a78p+3, 0x1.a2ffb455b28f1p+1, 0x1.63a8a23c8777ep-1, 0x1.7a7306f9b4a5bp-4, 0x1.021117e6593aep-7, 0x1.b839becf86b65p-12, 0x1.ad4097e8dbaaep-17, 0x1.6e46ad1f4a8eap-23},
         0x1.5b645a1cac083p+1,
         {-2.6287592440921719e-61, 0.16917675267288798, 0.36665367434084994, 0.51719280562227421, 0.63195051822509418, 0.71943164349618449, 0.78611951226874599, 0.8369564422653023, 0.87571001917580182, 0.9052523169396467, 0.92777275058073394, 0.94494033637371555}},
        {"five lags of 3 s 0.7 % apart",
         {0x1.0000000000000p+0, 0x1.e6b851eb851ecp+3, 0x1.7224491298890p+6, 0x1.197ab885172b9p+8, 0x1.ac197aaa35a39p+8, 0x1.046e51322d092p+8},
         0x1.e6b851eb851ecp+1,
         {-2.7147337773977781e-65, 0.0091256538491151576, 0.10883126672712332, 0.32246535020811651, 0.55951368264807422, 0.74701315304009908, 0.8679316282929993, 0.93598575668537309, 0.97074130224619537, 0.98724545422429766, 0.99465204808606456, 0.99782917663824722}},
        {"six lags of 0.3 s 1.5 % apart and one of 0.01 s",
         {0x1.0000000000000p+0, 0x1.e0a3d70a3d70ap+0, 0x1.78bdcf0307f24p+0, 0x1.3c175bec8fe0bp-1, 0x1.2c71c8a11f0f5p-3, 0x1.35da96b305616p-6, 0x1.1bcaf0b9766c6p-10, 0x1.30844f46fa673p-17},
         0x1.e0a3d70a3d70ap-2,
         {-1.2860413812386229e-63, 0.0041458926025684283, 0.082393984462559106, 0.29579219102654192, 0.55434868074471688, 0.75940392852895378, 0.88521987112279465, 0.95026622036110675, 0.98002771962817425, 0.99245505370973419, 0.99728883475197561, 0.99906548160192521}},
        {"four lags of 7 s 0.5 % apart and one of 100 s",
         {0x1.0000000000000p+0, 0x1.006b851eb851fp+7, 0x1.85ed8d1b71759p+11, 0x1.e835a02938de7p+14, 0x1.16ddca993708bp+17, 0x1.e3249a91d14e4p+17},
         0x1.006b851eb851fp+5,
         {-8.1810949352781879e-70, 0.072938135146324024, 0.29635573939385468, 0.4878568454497742, 0.62826046030364502, 0.73020241056718083, 0.80418954900197692, 0.8578870581128103, 0.8968589873357844, 0.92514356291841726, 0.94567160019278196, 0.96057019087889428}},
    };
    // clang-format on
    for (const Case &C : Cases) {
        TablPK T;
        std::string Text;
        const int Points = static_cast<int>(C.Expected.size());
        ASSERT_TRUE(StepResponse(1, 0, C.Step, false, static_cast<uint8_t>(Points), PFVector{}, Tf({1}, C.Den, C.Den[0]),
                                 T, Text))
            << C.Name;
        ASSERT_EQ(T.Count, Points) << C.Name;
        double Size = 0;
        for (double y : C.Expected)
            Size = std::max(Size, std::fabs(y));
        for (int k = 1; k <= Points; ++k)
            EXPECT_NEAR(T.Y[k], C.Expected[k - 1], 1e-4 * Size) << C.Name << " at t = " << T.T[k];
    }
}
