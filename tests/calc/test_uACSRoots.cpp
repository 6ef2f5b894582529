#include "uACSRoots.h"

#include <gtest/gtest.h>

#include "CallEnds.h"
#include "CloseLagsPlant.h"
#include "PolynomialFromRoots.h"
#include "TransferFunctionOf.h"
#include "uACSSim.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <functional>
#include <string>
#include <cmath>
#include <complex>
#include <vector>

namespace {

struct Found {
    PFComplexVector Roots{};
    uint8_t Count = 0;
    bool Given = false; // what PolyRoots answered
};

Found RootsOf(std::vector<double> C)
{
    PFVector V{};
    for (std::size_t i = 0; i < C.size(); ++i)
        V[i] = C[i];
    Found F;
    F.Given = PolyRoots(V, static_cast<uint8_t>(C.size() - 1), F.Roots, F.Count);
    return F;
}

void ExpectRoot(const complex &Z, double Re, double Im, double Tol)
{
    EXPECT_NEAR(Z.Re, Re, Tol);
    EXPECT_NEAR(Z.Im, Im, Tol);
}

struct Poles {
    PFComplexVector P{}, R{};
    uint8_t Count = 0;
    PFByteVector IsComplex{}, Repeated{}, Mark{};
};

Poles PolesOf(const TransferFunction &TF)
{
    Poles S;
    Residues(S.P, S.R, S.Count, S.IsComplex, S.Repeated, S.Mark, TF);
    return S;
}

} // namespace

TEST(PolyRoots, LowDegreesAndZeroRoots)
{
    Found F = RootsOf({1, 0, 1}); // s^2 + 1
    ASSERT_EQ(F.Count, 2);
    ExpectRoot(F.Roots[1], 0, 1, 0);
    ExpectRoot(F.Roots[2], 0, -1, 0);

    F = RootsOf({0, -1, 0, 1}); // s^3 - s
    ASSERT_EQ(F.Count, 3);
    ExpectRoot(F.Roots[1], 0, 0, 0);
    ExpectRoot(F.Roots[2], 1, 0, 0);
    ExpectRoot(F.Roots[3], -1, 0, 0);

    F = RootsOf({1e-9, 0, 0, 0, 1}); // practically s^4
    ASSERT_EQ(F.Count, 4);
    for (int j = 1; j <= 4; ++j)
        ExpectRoot(F.Roots[j], 0, 0, 0);

    F = RootsOf({6, -5, 1}); // (s - 2)(s - 3)
    ASSERT_EQ(F.Count, 2);
    ExpectRoot(F.Roots[1], 3, 0, 1e-12);
    ExpectRoot(F.Roots[2], 2, 0, 1e-12);

    F = RootsOf({4, 2}); // 2s + 4
    ASSERT_EQ(F.Count, 1);
    ExpectRoot(F.Roots[1], -2, 0, 0);

    F = RootsOf({5}); // a constant has no roots
    EXPECT_EQ(F.Count, 0);
}

TEST(PolyRoots, CubicByTheRectangleSearch)
{
    // s^3 + 5s^2 + 3s + 1: the pair is found first, then the real root.
    const Found F = RootsOf({1, 3, 5, 1});
    ASSERT_EQ(F.Count, 3);
    ExpectRoot(F.Roots[1], -0.3173849932929516, 0.358259359924043, 1e-7);
    ExpectRoot(F.Roots[2], -0.3173849932929516, -0.358259359924043, 1e-7);
    ExpectRoot(F.Roots[3], -4.365230013414097, 0, 1e-7);
}

TEST(PolyRoots, HigherDegreesGiveEveryRoot)
{
    // s^10 + 1: ten roots on the unit circle, each with z^10 = -1.
    Found F = RootsOf({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    ASSERT_EQ(F.Count, 10);
    for (int j = 1; j <= 10; ++j) {
        const std::complex<double> Z(F.Roots[j].Re, F.Roots[j].Im);
        EXPECT_NEAR(std::abs(Z), 1, 1e-6) << j;
        EXPECT_NEAR(std::abs(std::pow(Z, 10) + 1.0), 0, 1e-5) << j;
    }
    // (s - 1)(s - 2)(s - 3)(s - 4)
    F = RootsOf({24, -50, 35, -10, 1});
    ASSERT_EQ(F.Count, 4);
    double Sum = 0, Product = 1;
    for (int j = 1; j <= 4; ++j) {
        EXPECT_NEAR(F.Roots[j].Im, 0, 1e-8);
        EXPECT_NEAR(F.Roots[j].Re, std::round(F.Roots[j].Re), 1e-6);
        Sum += F.Roots[j].Re;
        Product *= F.Roots[j].Re;
    }
    EXPECT_NEAR(Sum, 10, 1e-6);
    EXPECT_NEAR(Product, 24, 1e-5);
}

TEST(PolyRoots, HopelessSearchEndsQuickly)
{
    // s^3 - 1: the search creeps away from every root; it must give up, not
    // hang, and the roots come from elsewhere.
    const auto Start = std::chrono::steady_clock::now();
    const Found F = RootsOf({-1, 0, 0, 1});
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(5));
    EXPECT_EQ(F.Count, 3);
}

TEST(PolyRoots, NoRootsToGiveSaysSo)
{
    // No number, roots beyond the range of doubles, the zero polynomial.
    // Past the range of doubles nothing counts as settled: a root near -1e160
    // (its cube overflows), and one near -1e300 with the cube roots of -1e300
    // reported in its place.
    const std::vector<double> Cases[] = {{NAN, 1, 1, 1},         {1, 1, INFINITY, 1},      {1, 1e308, 1, 1},
                                         {0, 0, 0, 0},           {1e160, 1e160, 1e160, 1}, {1, 1, 1, 1e-300},
                                         {1e100, 1e100, 1e100, 1}};
    for (const std::vector<double> &C : Cases) {
        PFVector V{};
        std::copy(C.begin(), C.end(), V.begin());
        PFComplexVector Roots{};
        uint8_t Count = 9;
        EXPECT_FALSE(PolyRoots(V, static_cast<uint8_t>(C.size() - 1), Roots, Count)) << C[0] << " " << C[2];
        EXPECT_EQ(Count, 0);
    }
    // A constant has none, and says it has given them all.
    PFComplexVector Roots{};
    uint8_t Count = 9;
    EXPECT_TRUE(PolyRoots(PFVector{5}, 0, Roots, Count));
    EXPECT_EQ(Count, 0);
}

namespace {

using Cx = std::complex<double>;

// Every found root matches a different expected root, within Tol of its size.
void ExpectRootsAre(const Found &F, std::vector<Cx> Expected, double Tol, const char *Name)
{
    ASSERT_EQ(F.Count, Expected.size()) << Name;
    for (int j = 1; j <= F.Count; ++j) {
        const Cx z(F.Roots[j].Re, F.Roots[j].Im);
        auto Nearest = std::min_element(Expected.begin(), Expected.end(),
                                        [&](Cx a, Cx b) { return std::abs(a - z) < std::abs(b - z); });
        EXPECT_LE(std::abs(*Nearest - z), Tol * std::max(1.0, std::abs(*Nearest))) << Name << ": " << z;
        Expected.erase(Nearest);
    }
}

std::vector<Cx> Repeat(Cx Root, int Times)
{
    return std::vector<Cx>(Times, Root);
}

std::vector<Cx> Join(std::vector<Cx> A, const std::vector<Cx> &B)
{
    A.insert(A.end(), B.begin(), B.end());
    return A;
}

} // namespace

TEST(PolyRoots, EveryRootOfPolynomialsBuiltFromKnownRoots)
{
    struct Case {
        const char *Name;
        std::vector<Cx> Roots;
        double Scale, Tol;
        int Extra;
    };
    const Cx Third(-0.5, std::sqrt(0.75));
    const Case Cases[] = {
        {"s^3 - 1", {1, Third, std::conj(Third)}, 1, 1e-9, 0},
        {"(s+100)(s+200)(s+300)(s+400)", {-100, -200, -300, -400}, 1, 1e-9, 0},
        {"third-order plant", {Cx(-0.86, 0.51), Cx(-0.86, -0.51), -0.536}, 1, 1e-9, 0},
        {"(s+1)^3(s+3)(s+0.5)", {-1, -1, -1, -3, -0.5}, 1, 1e-4, 0},
        {"1e-6 times a cubic", {-1, -2, -3}, 1e-6, 1e-7, 0},
        {"a cubic written with degree 4", {-1, -2, -3}, 1, 1e-7, 1},
        {"a cluster", {-0.5, -0.501, -0.502, -2.1, Cx(-0.9, 0.4), Cx(-0.9, -0.4)}, 1, 1e-6, 0},
        {"a double root", {-0.5, -0.5, -2.1, Cx(-0.9, 0.4), Cx(-0.9, -0.4)}, 1, 1e-6, 0},
        // The pair found first was taken again for a search that found nothing.
        {"a triple root", {-0.5, -0.5, -0.5, -2.1, Cx(-0.9, 0.4), Cx(-0.9, -0.4)}, 1, 1e-4, 0},
        // The search meets -4.03 a little above the axis; taken as a pair, it
        // spoilt the other roots.
        {"a real root met off the axis", {-4, -3.5, -1.03, -4.03}, 1, 1e-3, 0},
        {"small roots", {-0.001, -0.002, -0.003}, 1, 1e-5, 0},
        {"time constants 100, 50, 20, 10 s", {-0.01, -0.02, -0.05, -0.1}, 1e7, 1e-7, 0},
        // The search met -1.81355 a little off the axis and kept it as a pair;
        // the pair then stood for -2.22084 as well.
        {"a real root the search took twice",
         {Cx(-0.924823, 1.47014), Cx(-0.924823, -1.47014), Cx(-1.20253, 1.35278), Cx(-1.20253, -1.35278), -1.81355,
          -2.22084, Cx(-1.93053, 0.384426), Cx(-1.93053, -0.384426), Cx(-2.13482, 1.05552),
          Cx(-2.13482, -1.05552)},
         1, 1e-6, 0},
        // Small roots close together: the search accepted points 1 % to 8 %
        // off, and one pair for -1/8 and -1/9.
        {"nine lags of 2 to 10 s",
         {-1.0 / 2, -1.0 / 3, -1.0 / 4, -1.0 / 5, -1.0 / 6, -1.0 / 7, -1.0 / 8, -1.0 / 9, -1.0 / 10},
         3628800,
         1e-6,
         0},
        {"lags of 10, 12, 15, 20 s", {-1.0 / 10, -1.0 / 12, -1.0 / 15, -1.0 / 20}, 36000, 1e-7, 0},
        {"small roots and a small pair", {-0.01, -0.013, Cx(-0.02, 0.004), Cx(-0.02, -0.004), -0.05}, 1, 1e-7, 0},
        {"five roots below 0.3", {-0.005, -0.03, -0.07, -0.12, -0.2}, 1, 1e-6, 0},
        // A k-fold root r is known only to a few times (eps * sum |c_i r^i|)^(1/k):
        // its approximations scatter by that much and were refused for it.
        {"(s+1)^7", Repeat(-1, 7), 1, 3e-2, 0},
        {"(s+1)^10", Repeat(-1, 10), 1, 0.15, 0},
        {"(s+1)^5(s+2)^5", Join(Repeat(-1, 5), Repeat(-2, 5)), 1, 2e-2, 0},
        {"(s^2+s+1)^4", Join(Repeat(Third, 4), Repeat(std::conj(Third), 4)), 1, 2e-3, 0},
        {"(s+0.1)^8(s+3)^2", Join(Repeat(-0.1, 8), Repeat(-3, 2)), 1, 2e-2, 0},
    };
    for (const Case &C : Cases) {
        const std::vector<double> Coeffs = FromRoots(C.Roots, C.Scale, C.Extra);
        PFVector V{};
        std::copy(Coeffs.begin(), Coeffs.end(), V.begin());
        Found F;
        EXPECT_TRUE(PolyRoots(V, static_cast<uint8_t>(Coeffs.size() - 1), F.Roots, F.Count)) << C.Name;
        ExpectRootsAre(F, C.Roots, C.Tol, C.Name);
        // Pairs are exact conjugates, next to each other.
        for (int j = 1; j <= F.Count; ++j)
            if (std::fabs(F.Roots[j].Im) > 1e-8 && F.Roots[j].Im > 0) {
                ASSERT_LT(j, F.Count) << C.Name;
                EXPECT_EQ(F.Roots[j + 1].Re, F.Roots[j].Re) << C.Name;
                EXPECT_EQ(F.Roots[j + 1].Im, -F.Roots[j].Im) << C.Name;
            }
    }
}

TEST(PolyRoots, ScalingTheCoefficientsLeavesTheRootsAsTheyAre)
{
    const Found One = RootsOf({1, 3, 5, 1});
    for (double Scale : {1e-6, 1e-12, 1e6, -3.0}) {
        const Found F = RootsOf({Scale, 3 * Scale, 5 * Scale, Scale});
        ASSERT_EQ(F.Count, One.Count) << Scale;
        for (int j = 1; j <= F.Count; ++j)
            ExpectRoot(F.Roots[j], One.Roots[j].Re, One.Roots[j].Im, 1e-12);
    }
}

TEST(Residues, RealComplexAndRepeatedPoles)
{
    // 2.8/(s + 1): one real pole.
    Poles S = PolesOf(Tf({1}, {1, 1}, 2.8));
    ASSERT_EQ(S.Count, 1);
    ExpectRoot(S.P[1], -1, 0, 0);
    ExpectRoot(S.R[1], 2.8, 0, 1e-12);

    // 1/(s(s^2 + 1)): residue 1 at 0, -0.5 at +-j.
    S = PolesOf(Tf({1}, {0, 1, 0, 1}, 1));
    ASSERT_EQ(S.Count, 3);
    ExpectRoot(S.R[1], 1, 0, 1e-12);
    ExpectRoot(S.R[2], -0.5, 0, 1e-12);
    ExpectRoot(S.R[3], -0.5, 0, 1e-12);
    EXPECT_EQ(S.IsComplex[2], 1);
    EXPECT_EQ(S.IsComplex[3], 1);
    EXPECT_EQ(S.Mark[2], 1);
    EXPECT_EQ(S.Mark[3], 2);

    // (s + 3)/(s^2 + 2s + 5): poles -1 +- 2j, residue (1 -+ j)/2.
    S = PolesOf(Tf({3, 1}, {5, 2, 1}, 1));
    ASSERT_EQ(S.Count, 2);
    ExpectRoot(S.P[1], -1, 2, 1e-12);
    ExpectRoot(S.R[1], 0.5, -0.5, 1e-12);
    ExpectRoot(S.R[2], 0.5, 0.5, 1e-12);

    // 1/(s + 1)^2: a double pole, marked and left without a residue of its own.
    S = PolesOf(Tf({1}, {1, 2, 1}, 1));
    ASSERT_EQ(S.Count, 2);
    EXPECT_EQ(S.Repeated[1], 1);
    EXPECT_EQ(S.Repeated[2], 1);
    EXPECT_EQ(S.Mark[1], 1);
    EXPECT_EQ(S.Mark[2], 2);
    EXPECT_FALSE(CValid(S.R[1]));

    // Numerator entries above its order do not count.
    TransferFunction F = Tf({1}, {1, 1}, 1);
    F.Num[1] = 99;
    S = PolesOf(F);
    ExpectRoot(S.R[1], 1, 0, 1e-12);
}

TEST(ResponseTable, SumsTheTermsAfterTheDelay)
{
    Poles S = PolesOf(Tf({1}, {0, 1, 1}, 1)); // 1/(s(s + 1)): 1 - e^-t
    TablPK T;
    ResponseTable(S.P, S.R, S.Count, S.IsComplex, S.Repeated, S.Mark, 0.5, 0, 0.25, 6, T);
    EXPECT_EQ(T.Count, 6);
    for (int k = 1; k <= 6; ++k) {
        const double t = (k - 1) * 0.25;
        EXPECT_DOUBLE_EQ(T.T[k], t);
        EXPECT_NEAR(T.Y[k], t < 0.5 ? 0 : 1 - std::exp(-(t - 0.5)), 1e-12) << k;
    }
    EXPECT_EQ(T.T[0], 0);
    EXPECT_EQ(T.Y[0], 0);

    // A double pole adds nothing; more points than the table holds stop at 200.
    S = PolesOf(Tf({1}, {1, 2, 1}, 1));
    ResponseTable(S.P, S.R, S.Count, S.IsComplex, S.Repeated, S.Mark, 0, 0, 1, 1000, T);
    EXPECT_EQ(T.Count, 200);
    EXPECT_EQ(T.Y[5], 0);
    ResponseTable(S.P, S.R, S.Count, S.IsComplex, S.Repeated, S.Mark, 0, 0, 1, -3, T);
    EXPECT_EQ(T.Count, 0);
}

TEST(ResponseText, Formulas)
{
    struct Case {
        TransferFunction TF;
        double Tau;
        const char *Text;
    };
    const Case Cases[] = {
        {Tf({1}, {1, 1}, 2.8), 0, "y(t) =   2.8000*exp( -1.0000*t)"},
        {Tf({1}, {0, 1, 1}, 1), 2, "y(t) =   1.0000  -1.0000*exp( -1.0000*(t-   2))"},
        {Tf({1}, {0, 1, 1}, 1), 0.5, "y(t) =   1.0000  -1.0000*exp( -1.0000*(t-0.5000))"},
        {Tf({1}, {0, 1, 0, 1}, 1), 0,
         "y(t) =   1.0000 + 2*( -0.5000*cos(  1.0000*t) -   0.0000*sin(  1.0000*t))"},
        {Tf({3, 1}, {5, 2, 1}, 1), 12,
         "y(t) = 2*exp( -1.0000*(t-  12))*(  0.5000*cos(  2.0000*(t-  12)) +   0.5000*sin(  2.0000*(t-  12)))"},
        {Tf({1}, {2, 3, 1}, 1), 0, "y(t) =   1.0000*exp( -1.0000*t)  -1.0000*exp( -2.0000*t)"},
        {Tf({-1}, {2, 3, 1}, 1), 0, "y(t) =  -1.0000*exp( -1.0000*t) +   1.0000*exp( -2.0000*t)"},
        {Tf({1}, {1, 2, 1}, 1), 0, "y(t) ="},
    };
    for (const Case &C : Cases) {
        const Poles S = PolesOf(C.TF);
        std::string Text;
        ResponseText(Text, S.P, S.R, S.Count, S.IsComplex, S.Repeated, C.Tau, S.Mark);
        EXPECT_EQ(Text, C.Text);
    }
    std::string Text = "old";
    ResponseText(Text, {}, {}, 0, {}, {}, 0, {});
    EXPECT_EQ(Text, "y(t) =");
}

TEST(PolyRoots, AnyPolynomialEndsWithinItsDegree)
{
    // Random degrees and coefficients, some tiny, some huge: every search ends,
    // no more roots than the degree, and a reported root is one.
    uint64_t Seed = 12345;
    auto Next = [&Seed] {
        Seed = Seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<double>(Seed >> 11) * 0x1.0p-53;
    };
    const auto Start = std::chrono::steady_clock::now();
    for (int Case = 0; Case < 300; ++Case) {
        const int Degree = 3 + static_cast<int>(Next() * 8);
        const double Scale = std::pow(10.0, Next() * 12 - 6);
        std::vector<double> C;
        for (int i = 0; i <= Degree; ++i)
            C.push_back((Next() * 2 - 1) * Scale);
        const Found F = RootsOf(C);
        ASSERT_LE(F.Count, Degree) << Case;
        if (F.Count == Degree && Scale <= 1e3 && Scale >= 1e-3) {
            std::complex<double> Sum = 0;
            for (int j = 1; j <= F.Count; ++j)
                Sum += std::complex<double>(F.Roots[j].Re, F.Roots[j].Im);
            // Sum of the roots is -C[n-1]/C[n].
            EXPECT_NEAR(Sum.real(), -C[Degree - 1] / C[Degree], 1e-3 * (1 + std::abs(Sum))) << Case;
            EXPECT_NEAR(Sum.imag(), 0, 1e-6) << Case;
        }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(60));
}

TEST(PolyRoots, EveryCallEndsWhateverTheCoefficients)
{
    // Each of these hung: a disc about a group of roots is tried from the
    // bound of what the coefficients allow, and a bound that underflowed to 0
    // never grew. The limit is a hang detector, far beyond any call's time.
    std::vector<std::vector<double>> Cases;
    for (int Degree = 2; Degree <= 10; ++Degree) {
        std::vector<double> C(Degree + 1, 1.0);
        C.back() = DBL_MAX;
        Cases.push_back(C);
    }
    Cases.push_back({-0x1.e2d99f3861d24p-145, 0x1.52150867370d7p-171, 0x1.daae9c02946c9p+663, 0x1.4aa2381c215b9p-285,
                     0x1.40a70df3b8217p-311, 0x1.b2ab403765acfp+821, -0x1.64e8686eeb5f6p-72, 0x1.1fec6354569efp-72,
                     0x1.3526168c6a16ap+881});
    for (const std::vector<double> &C : Cases) {
        Found F;
        ASSERT_TRUE(EndsWithin(std::chrono::seconds(10), [C] { return RootsOf(C); }, F))
            << "degree " << C.size() - 1 << ", leading coefficient " << C.back();
        // Either every root, each a number, or none with the answer that says so.
        EXPECT_EQ(F.Count, F.Given ? C.size() - 1 : 0u) << C.size() - 1;
        for (int j = 1; j <= F.Count; ++j)
            EXPECT_TRUE(std::isfinite(F.Roots[j].Re) && std::isfinite(F.Roots[j].Im)) << C.size() - 1;
    }
    // The step response of a plant with such a denominator searches the same
    // roots and one more, at 0.
    for (const std::vector<double> &C : Cases) {
        if (C.size() > MaxOrder)
            continue;
        int Count = -1;
        ASSERT_TRUE(EndsWithin(std::chrono::seconds(10),
                               [C] {
                                   TablPK T;
                                   std::string Text;
                                   StepResponse(1, 0, 0.1, false, 10, PFVector{}, Tf({1}, C, 1), T, Text);
                                   return static_cast<int>(T.Count);
                               },
                               Count))
            << "step response, degree " << C.size() - 1;
    }
}

TEST(Residues, RefiningAPoleNeverLeavesItFartherFromARoot)
{
    // Eight lags near 0.1 s a per cent apart beside a slow one, and the pole
    // of the step: one pole among the close ones was thrown to +35.75, no root.
    const TransferFunction Plant = EightCloseLagsBesideASlowOne();
    TransferFunction R;
    ASSERT_TRUE(BuildResponseTF(1, PFVector{}, false, R, Plant));
    PFComplexVector Roots{};
    uint8_t Count = 0;
    ASSERT_TRUE(PolyRoots(R.Den, R.DenOrder, Roots, Count));
    const Poles S = PolesOf(R);
    ASSERT_EQ(S.Count, Count);
    // The roots of that denominator, to 20 digits (mpmath's polyroots at 80
    // digits on the coefficients as given): the close ones are pairs.
    const std::vector<Cx> True = {0,
                                  -0.10000000000000000321,
                                  {-9.8610862721462003437, 0.048187342393037313495},
                                  {-9.8610862721462003437, -0.048187342393037313495},
                                  {-10.10203858867152856, 0.05064560788728647564},
                                  {-10.10203858867152856, -0.05064560788728647564},
                                  {-9.9292061588044510002, 0.11806533622907294266},
                                  {-9.9292061588044510002, -0.11806533622907294266},
                                  {-10.029002149203691501, 0.12052363410722209924},
                                  {-10.029002149203691501, -0.12052363410722209924}};
    auto FromNearest = [&True](const complex &Z) {
        double Nearest = INFINITY;
        for (const Cx &r : True)
            Nearest = std::min(Nearest, std::abs(Cx(Z.Re, Z.Im) - r));
        return Nearest;
    };
    for (int j = 1; j <= Count; ++j)
        EXPECT_LE(FromNearest(S.P[j]), FromNearest(Roots[j]) + 1e-12)
            << "pole " << j << " at " << S.P[j].Re << " + " << S.P[j].Im << "j";
}

namespace {

// How far a root r of C (leading coefficient last) can be known from the
// coefficients: eps * sum |c_i| |r|^i over |C'(r)| for a simple root; for r
// among m close roots, the m-th root of that error over the distances to the
// rest, or their spread, whichever is larger; the least of these.
double Attainable(const std::vector<double> &C, const std::vector<Cx> &Roots, std::size_t Which)
{
    const Cx r = Roots[Which];
    double Terms = 0;
    for (std::size_t i = C.size(); i-- > 0;)
        Terms = Terms * std::abs(r) + std::fabs(C[i] / C.back());
    std::vector<double> Apart;
    for (std::size_t k = 0; k < Roots.size(); ++k)
        if (k != Which)
            Apart.push_back(std::abs(r - Roots[k]));
    std::sort(Apart.begin(), Apart.end());
    double Best = INFINITY;
    for (std::size_t m = 1; m <= Roots.size(); ++m) {
        double Rest = 1;
        for (std::size_t k = m - 1; k < Apart.size(); ++k)
            Rest *= Apart[k];
        const double Spread = m > 1 ? Apart[m - 2] : 0;
        Best = std::min(Best, std::max(Spread, std::pow(DBL_EPSILON * Terms / Rest, 1.0 / m)));
    }
    return std::max(Best, DBL_EPSILON * std::abs(r));
}

// Whether each found root can be matched with a different expected root
// within that root's Tol (a bipartite matching by augmenting paths).
bool MatchAsMultisets(const Found &F, const std::vector<Cx> &Expected, const std::vector<double> &Tol)
{
    std::vector<int> Owner(Expected.size(), -1);
    std::function<bool(int, std::vector<bool> &)> Place = [&](int j, std::vector<bool> &Seen) {
        const Cx z(F.Roots[j].Re, F.Roots[j].Im);
        for (std::size_t i = 0; i < Expected.size(); ++i)
            if (!Seen[i] && std::abs(z - Expected[i]) <= Tol[i]) {
                Seen[i] = true;
                if (Owner[i] < 0 || Place(Owner[i], Seen)) {
                    Owner[i] = j;
                    return true;
                }
            }
        return false;
    };
    for (int j = 1; j <= F.Count; ++j) {
        std::vector<bool> Seen(Expected.size(), false);
        if (!Place(j, Seen))
            return false;
    }
    return true;
}

} // namespace

TEST(PolyRoots, LagsOfNearlyEqualTimeConstantsGetEveryRootAsAccurateAsTheCoefficientsAllow)
{
    // Rows of like tanks: the product of (T s + 1), time constants a share
    // apart, some with a faster or slower lag beside them. The roots -1/T are
    // known exactly; each found root must be within a few times what the
    // coefficients allow. Six tanks of 10 to 10.5 s gave -0.0980393 twice (as
    // a pair 1e-7 off the axis), a pair -0.0955 +- 0.0004j for two real roots,
    // and roots 1.6 % off.
    struct Case {
        int Lags;
        double T0, Spacing, Beside;
    };
    const Case Cases[] = {
        {6, 10, 0.01, 0},      {5, 1, 0.001, 0},     {5, 1, 0.1, 0},       {6, 10, 0.03, 0},    {7, 0.5, 0.02, 0},
        {8, 3, 0.01, 0},       {10, 2, 0.05, 0},     {10, 1, 0.001, 0},    {9, 20, 0.1, 0},     {5, 10, 0.01, 1},
        {6, 10, 0.01, 100},    {7, 4, 0.03, 0.5},    {8, 1, 0.003, 10},    {9, 5, 0.05, 50},    {6, 0.2, 0.1, 0.02},
        {5, 100, 0.002, 1000}, {7, 30, 0.01, 3},     {8, 2, 0.02, 20},     {9, 0.3, 0.01, 0.03}, {6, 8, 0.006, 80},
    };
    for (const Case &C : Cases) {
        std::vector<double> Coeffs{1};
        std::vector<Cx> Expected;
        auto Lag = [&](double T) {
            Coeffs.push_back(0);
            for (std::size_t i = Coeffs.size() - 1; i > 0; --i)
                Coeffs[i] += T * Coeffs[i - 1];
            Expected.push_back(-1 / T);
        };
        for (int k = 0; k < C.Lags; ++k)
            Lag(C.T0 * (1 + C.Spacing * k));
        if (C.Beside > 0)
            Lag(C.Beside);
        const std::string Name = std::to_string(C.Lags) + " lags from " + std::to_string(C.T0) + " s, " +
                                 std::to_string(C.Spacing) + " apart, beside " + std::to_string(C.Beside);
        std::vector<double> Tol;
        bool Resolved = true;
        for (std::size_t i = 0; i < Expected.size(); ++i) {
            Tol.push_back(4 * Attainable(Coeffs, Expected, i));
            for (std::size_t k = 0; k < Expected.size(); ++k)
                Resolved = Resolved && (k == i || std::abs(Expected[i] - Expected[k]) > 100 * Tol.back());
        }
        const Found F = RootsOf(Coeffs);
        ASSERT_EQ(F.Count, Expected.size()) << Name;
        EXPECT_TRUE(MatchAsMultisets(F, Expected, Tol)) << Name;
        // Where the coefficients tell every root apart, none is given as a pair.
        for (int j = 1; Resolved && j <= F.Count; ++j)
            EXPECT_EQ(F.Roots[j].Im, 0) << Name << ": " << F.Roots[j].Re << " " << F.Roots[j].Im;
    }
}
