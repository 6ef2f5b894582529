/*
 * Checks the complex-number and polynomial helpers: arithmetic that writes into its first
 * argument, the infinity marker each operation passes on, the validity band, arguments in degrees,
 * text output, whole powers, and polynomial division and product. Polynomials are PFVector
 * coefficient arrays with the constant term first and a separate degree argument.
 */
#include "uACSComplex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectComplex(const complex &Z, double Re, double Im, double Tol = 1e-12)
{
    EXPECT_NEAR(Z.Re, Re, Tol);
    EXPECT_NEAR(Z.Im, Im, Tol);
}

// Both parts equal to InfinityPart is how the operations below mark an infinite or undefined
// result.
bool IsMarker(const complex &Z) { return Z.Re == InfinityPart && Z.Im == InfinityPart; }

} // namespace

TEST(ComplexArithmetic, OperationsOnValidValues)
{
    const complex A{1, 2}, B{3, -1};
    complex R;
    CAdd(R, A, B);
    ExpectComplex(R, 4, 1);
    CSub(R, A, B);
    ExpectComplex(R, -2, 3);
    CMul(R, A, B);
    ExpectComplex(R, 5, 5);
    // (1 + 2j)/(3 - j) = (1 + 2j)(3 + j)/10 = (1 + 7j)/10.
    CDiv(R, A, B);
    ExpectComplex(R, 0.1, 0.7);
    CExp(R, complex{0.5, 1});
    ExpectComplex(R, 0.8908079042931287, 1.3873511113297634);
    R = A;
    CScale(R, -2);
    ExpectComplex(R, -2, -4);
    EXPECT_DOUBLE_EQ(CAbs(complex{3, 4}), 5);
}

TEST(ComplexArithmetic, ResultMayBeAnInput)
{
    // The result may alias either operand, so both operands must be read before the result is
    // written.
    complex A{1, 2};
    CMul(A, A, A); // (1 + 2j)^2 = -3 + 4j
    ExpectComplex(A, -3, 4);
    complex B{3, -1};
    CDiv(B, complex{1, 2}, B);
    ExpectComplex(B, 0.1, 0.7);
}

TEST(ComplexArithmetic, InfinityMarkerIsPassedOn)
{
    const complex Inf = InfinityMarker, One{1, 1};
    complex R;
    // Dividing by zero, or by a value as small as 0.00005, gives the marker instead of a huge
    // number.
    CDiv(R, One, complex{0, 0});
    EXPECT_TRUE(IsMarker(R));
    CDiv(R, One, complex{0.00005, 0});
    EXPECT_TRUE(IsMarker(R));
    // A finite value over infinity is 0, while infinity over infinity stays the marker.
    CDiv(R, One, Inf);
    ExpectComplex(R, 0, 0);
    CDiv(R, Inf, Inf);
    EXPECT_TRUE(IsMarker(R));
    CAdd(R, One, Inf);
    EXPECT_TRUE(IsMarker(R));
    CSub(R, Inf, One);
    EXPECT_TRUE(IsMarker(R));
    CMul(R, One, Inf);
    EXPECT_TRUE(IsMarker(R));
    CExp(R, Inf);
    EXPECT_TRUE(IsMarker(R));
    // CScale leaves this value unchanged instead of halving it; its imaginary part is larger than
    // the 1.7e9 that the band below already rejects.
    complex Z{0, 2.0e9};
    CScale(Z, 0.5);
    ExpectComplex(Z, 0, 2.0e9);
    PFVector C{};
    C[0] = 1;
    CPolyAt(R, C, 2, Inf);
    EXPECT_TRUE(IsMarker(R));
}

TEST(ComplexArithmetic, ValidityBand)
{
    struct Case {
        double Re, Im;
        bool Valid;
    };
    // The band is pinned point by point: on the positive real axis 1.8e9 passes and 2.0e9 fails,
    // yet 2.52e9 passes again.
    const Case Cases[] = {
        {2.0e9, 0, false}, {0, 1.7e9, false}, {1.8e9, 0, true},  {0, 1.68e9, true},
        {2.52e9, 0, true}, {3e9, 3e9, true},  {-2.0e9, 0, true}, {1.9e9, 1.9e9, false},
    };
    for (const Case &C : Cases)
        EXPECT_EQ(CValid(C.Re, C.Im), C.Valid) << C.Re << " " << C.Im;
}

TEST(ComplexArithmetic, ArgumentAndNearArgument)
{
    struct Case {
        complex Z;
        double Deg;
    };
    // Angles are in degrees within (-180, 180], and the origin gives 90.
    const Case Cases[] = {
        {{-1, 0}, 180}, {{-1, -1}, -135}, {{0, -2}, -90}, {{0, 0}, 90}, {{1, 1}, 45}, {{-1, 1}, 135},
    };
    for (const Case &C : Cases)
        EXPECT_NEAR(CArg(C.Z), C.Deg, 1e-12) << C.Z.Re << " " << C.Z.Im;

    // The plain argument of -1 - 0.01j is -179.427; adding 360 gives 180.573, which is the turn
    // nearest 170.
    EXPECT_NEAR(CArgNear(complex{-1, -0.01}, 170), 180.5729386976835, 1e-10);
    // A curve that has already turned once stays on its own turn.
    EXPECT_NEAR(CArgNear(complex{1, -0.01}, -350), -360.5729386976835, 1e-10);
    EXPECT_NEAR(CArgNear(complex{1, 0}, 350), 360, 1e-10);
    EXPECT_NEAR(CArgNear(complex{1, 1}, 40), 45, 1e-10);
}

TEST(ComplexArithmetic, EqualityAndPolar)
{
    // Values count as equal within a tolerance that lies between 1e-9 and 1e-7.
    EXPECT_TRUE(CEqual(complex{1, 1}, complex{1 + 1e-9, 1 - 1e-9}));
    EXPECT_FALSE(CEqual(complex{1, 1}, complex{1, 1 + 1e-7}));
    complex R;
    CPolar(R, 2, 90);
    ExpectComplex(R, 0, 2);
}

TEST(ComplexArithmetic, PolynomialValue)
{
    PFVector C{};
    C[0] = 1, C[1] = 3, C[2] = 5, C[3] = 1; // s^3 + 5s^2 + 3s + 1
    complex R;
    // At s = 1 + j, s^2 = 2j and s^3 = -2 + 2j, so the sum is (-2 + 2j) + 10j + (3 + 3j) + 1 = 2 +
    // 15j.
    CPolyAt(R, C, 3, complex{1, 1});
    ExpectComplex(R, 2, 15);
    CPolyAt(R, C, 0, complex{1, 1}); // only the constant term
    ExpectComplex(R, 1, 0);
}

TEST(ComplexText, FormatsFixedFieldsOrInfinity)
{
    // Each number has four decimals in an eight-character field, which widens for 1234.5000; the
    // angle is in degrees.
    EXPECT_EQ(ComplexText(complex{1, 2}), "(  1.0000)+j*(  2.0000) = (  2.2361)*e^j( 63.4349)");
    EXPECT_EQ(ComplexText(complex{-1.5, -0.25}), "( -1.5000)+j*( -0.2500) = (  1.5207)*e^j(-170.5377)");
    EXPECT_EQ(ComplexText(complex{1234.5, 0.00004}), "(1234.5000)+j*(  0.0000) = (1234.5000)*e^j(  0.0000)");
    EXPECT_EQ(ComplexText(InfinityMarker), "Infinity");
}

TEST(PowerInt, WholePowers)
{
    struct Case {
        int32_t N;
        double X, Value;
    };
    const Case Cases[] = {
        {3, -2, -8}, {2, -2, 4}, {0, 0, 0}, {5, 0, 0}, {0, 7, 1}, {-2, 2, 0.25}, {-3, -2, -0.125}, {1, 0.5, 0.5},
    };
    // Negative N gives reciprocals, as in 2^-2 = 0.25 and (-2)^-3 = -0.125.
    for (const Case &C : Cases)
        EXPECT_NEAR(PowerInt(C.N, C.X), C.Value, 1e-12) << C.N << " " << C.X;
}

TEST(Polynomials, DivisionDropsTheRemainder)
{
    PFVector A{}, B{}, Q;
    uint8_t DegQ = 99;
    A[0] = -1, A[2] = 1; // s^2 - 1
    B[0] = -1, B[1] = 1; // s - 1
    // (s^2 - 1)/(s - 1) = s + 1 exactly, with no remainder.
    PolyDiv(A, 2, B, 1, Q, DegQ);
    EXPECT_EQ(DegQ, 1);
    EXPECT_DOUBLE_EQ(Q[0], 1);
    EXPECT_DOUBLE_EQ(Q[1], 1);

    // s^3 + 2s^2 + 3s + 4 by s^2 + 1: quotient s + 2, remainder 2s + 2 dropped.
    A = {4, 3, 2, 1};
    B = {1, 0, 1};
    PolyDiv(A, 3, B, 2, Q, DegQ);
    EXPECT_EQ(DegQ, 1);
    EXPECT_DOUBLE_EQ(Q[0], 2);
    EXPECT_DOUBLE_EQ(Q[1], 1);

    // A divisor whose stated degree is too high: its true degree counts.
    B = {-1, 1, 1e-10};
    A = {-1, 0, 1};
    // The 1e-10 leading term is ignored, so the quotient is again s + 1.
    PolyDiv(A, 2, B, 2, Q, DegQ);
    EXPECT_EQ(DegQ, 1);
    EXPECT_DOUBLE_EQ(Q[1], 1);

    // A dividend of lower degree than the divisor.
    A = {5, 1};
    B = {1, 0, 1};
    // A dividend of lower degree than the divisor gives the zero quotient with degree 0.
    PolyDiv(A, 1, B, 2, Q, DegQ);
    EXPECT_EQ(DegQ, 0);
    EXPECT_EQ(Q[0], 0);
}

TEST(Polynomials, Product)
{
    PFVector A{}, B{}, P;
    uint8_t DegP = 0;
    A = {1, 1};  // s + 1
    B = {-2, 0, 3}; // 3s^2 - 2
    // (s + 1)(3s^2 - 2) = 3s^3 + 3s^2 - 2s - 2, listed constant term first in Expected.
    PolyMul(A, 1, B, 2, P, DegP);
    EXPECT_EQ(DegP, 3);
    const double Expected[] = {-2, -2, 3, 3};
    for (int i = 0; i <= 3; ++i)
        EXPECT_DOUBLE_EQ(P[i], Expected[i]) << i;

    // A product above degree 10 keeps its terms up to degree 10.
    A = {};
    A[10] = 2;
    A[0] = 1;
    B = {0, 1}; // s
    // (2s^10 + 1)s = 2s^11 + s. The s^11 term does not fit, so P[10] is 0 and DegP stops at 10.
    PolyMul(A, 10, B, 1, P, DegP);
    EXPECT_EQ(DegP, 10);
    EXPECT_DOUBLE_EQ(P[1], 1);
    EXPECT_DOUBLE_EQ(P[10], 0);
}
