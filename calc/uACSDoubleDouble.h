#pragma once
// Values near a pole are sums of large terms that nearly cancel: worked out
// in doubles they are known only to the rounding error of the largest term,
// and so are the poles and residues of close poles, whose residues are in
// turn differences of large terms. In double-double numbers (a double and
// its rounding error) they are known to some 1e-32 of that term, and a pole
// comes out as accurate as a double can hold it.
#include "uACSComplex.h"

#include <complex>

// A double and its rounding error.
struct TDouble2 {
    double Hi = 0, Lo = 0;
};

TDouble2 operator+(TDouble2 A, TDouble2 B);
TDouble2 operator*(TDouble2 A, double B);
TDouble2 operator-(TDouble2 A);

struct TComplex2 {
    TDouble2 Re, Im;
    std::complex<double> Rounded() const { return {Re.Hi + Re.Lo, Im.Hi + Im.Lo}; }
};

// C(Z), C'(Z) and C''(Z)/2 by Horner's scheme in double-double numbers.
struct TValue2 {
    std::complex<double> P, Slope, HalfCurve;
};

TValue2 ValueAt2(const PFVector &C, int n, std::complex<double> Z);

// The rounding error of a value of degree n in double-double numbers, as a
// share of the sum of the magnitudes of its terms.
double Rounding2(int n);
