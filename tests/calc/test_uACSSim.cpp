#include "uACSSim.h"

#include "uACSBlocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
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
