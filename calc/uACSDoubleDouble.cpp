/*
 * Double-double sums and products, each renormalised so that Lo stays the rounding error of Hi,
 * and Horner's scheme built on them.
 */
#include "uACSDoubleDouble.h"

#include <cfloat>
#include <cmath>

namespace {

using Cx = std::complex<double>;

// The exact sum of any two doubles: S is the rounded sum, and the second part is what rounding
// lost.
TDouble2 Sum(double A, double B)
{
    const double S = A + B;
    const double V = S - A;
    return {S, (A - (S - V)) + (B - V)};
}

TDouble2 Normal(double Hi, double Lo)
{
    const double S = Hi + Lo;
    return {S, Lo - (S - Hi)};
}

} // namespace

TDouble2 operator+(TDouble2 A, TDouble2 B)
{
    const TDouble2 S = Sum(A.Hi, B.Hi);
    return Normal(S.Hi, S.Lo + (A.Lo + B.Lo));
}

TDouble2 operator*(TDouble2 A, double B)
{
    const double P = A.Hi * B;
    // fma gives A.Hi*B - P without rounding, which is the exact error of the product.
    return Normal(P, std::fma(A.Hi, B, -P) + A.Lo * B);
}

TDouble2 operator-(TDouble2 A) { return {-A.Hi, -A.Lo}; }

namespace {

TComplex2 MulAdd(const TComplex2 &A, Cx Z, TDouble2 B)
{
    return {A.Re * Z.real() + -(A.Im * Z.imag()) + B, A.Re * Z.imag() + A.Im * Z.real()};
}

} // namespace

TValue2 ValueAt2(const PFVector &C, int n, Cx Z)
{
    TComplex2 P{{C[n], 0}, {}}, Slope{}, HalfCurve{};
    // HalfCurve and Slope are updated before P, so each uses the previous value of the next lower
    // derivative.
    for (int i = n - 1; i >= 0; --i) {
        HalfCurve = MulAdd(HalfCurve, Z, Slope.Re);
        HalfCurve.Im = HalfCurve.Im + Slope.Im;
        Slope = MulAdd(Slope, Z, P.Re);
        Slope.Im = Slope.Im + P.Im;
        P = MulAdd(P, Z, TDouble2{C[i], 0});
    }
    return {P.Rounded(), Slope.Rounded(), HalfCurve.Rounded()};
}

double Rounding2(int n) { return 4 * n * DBL_EPSILON * DBL_EPSILON; }
