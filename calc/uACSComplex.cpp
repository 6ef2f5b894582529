/*
 * Complex arithmetic that carries an infinity marker, and helpers for real polynomials. Addition,
 * subtraction, multiplication, exp and CPolyAt return InfinityMarker when an operand fails CValid.
 * CDiv also returns it for a divisor of near-zero modulus, but gives 0 for a valid number over the
 * marker. Angles go in and come out in degrees, and CArgNear keeps successive angles continuous.
 */
#include "uACSComplex.h"

#include <algorithm>
#include <charconv>
#include <cmath>

// One part in its band is enough to mark a number: (2e9, 0) counts as the marker, while parts
// above 2.52e9 pass as valid.
bool CValid(double Re, double Im)
{
    // The band is wider on the imaginary side: values that drifted from the
    // marker through a rotation are still taken for it.
    const bool ReInBand = Re > 1.89e9 && Re < 2.52e9;
    const bool ImInBand = Im > 1.68e9 && Im < 2.52e9;
    return !ReInBand && !ImInBand;
}

void CAssign(complex &R, const complex &Z) { R = Z; }

void CAdd(complex &R, const complex &A, const complex &B)
{
    if (!CValid(A) || !CValid(B)) {
        R = InfinityMarker;
        return;
    }
    R = {A.Re + B.Re, A.Im + B.Im};
}

void CSub(complex &R, const complex &A, const complex &B)
{
    if (!CValid(A) || !CValid(B)) {
        R = InfinityMarker;
        return;
    }
    R = {A.Re - B.Re, A.Im - B.Im};
}

void CMul(complex &R, const complex &A, const complex &B)
{
    if (!CValid(A) || !CValid(B)) {
        R = InfinityMarker;
        return;
    }
    R = {A.Re * B.Re - A.Im * B.Im, A.Im * B.Re + A.Re * B.Im};
}

void CDiv(complex &R, const complex &A, const complex &B)
{
    if (!CValid(B)) {
        R = CValid(A) ? complex{0, 0} : InfinityMarker;
        return;
    }
    const double D = B.Re * B.Re + B.Im * B.Im;
    // D is the squared modulus, so any divisor with |B| below 1e-4 gives the marker: (1e-5, 0) has
    // D = 1e-10.
    if (D < 1e-8) {
        R = InfinityMarker;
        return;
    }
    R = {(A.Re * B.Re + A.Im * B.Im) / D, (A.Im * B.Re - A.Re * B.Im) / D};
}

void CScale(complex &Z, double X)
{
    if (CValid(Z))
        Z = {X * Z.Re, X * Z.Im};
}

void CExp(complex &R, const complex &Z)
{
    if (!CValid(Z)) {
        R = InfinityMarker;
        return;
    }
    const double M = std::exp(Z.Re);
    R = {M * std::cos(Z.Im), M * std::sin(Z.Im)};
}

void CPolar(complex &R, double Magnitude, double AngleDeg)
{
    const double A = AngleDeg * PiValue / 180;
    R = {Magnitude * std::cos(A), Magnitude * std::sin(A)};
}

double CAbs(const complex &Z) { return std::sqrt(Z.Re * Z.Re + Z.Im * Z.Im); }

// Gives degrees in -180..180. atan covers the right half-plane, and a left-half value is moved by
// 180 toward the sign of Im: (-1, 1) gives -45 + 180 = 135, and (-1, -1) gives 45 - 180 = -135.
// (0, 0) gives 90.
double CArg(const complex &Z)
{
    double A;
    if (Z.Re != 0)
        A = std::atan(Z.Im / Z.Re) * 180 / PiValue;
    else
        A = Z.Im >= 0 ? 90 : -90;
    if (Z.Re < 0)
        A += Z.Im >= 0 ? 180 : -180;
    return A;
}

// Z's angle is shifted by whole turns to lie within 180 of Ref. A and B are Z's angle and Ref,
// each reduced to 0..360, and their difference is folded into -180..180. With Ref = -370 and Z =
// (1, 0): A = 0, and B = 350 becomes -10, so the result is -360.
double CArgNear(const complex &Z, double Ref)
{
    double A = CArg(Z);
    if (A < 0)
        A += 360;
    const double Turns = Ref / 360;
    double B = (Turns - std::trunc(Turns)) * 360;
    if (B < 0)
        B += 360;
    if (A - B > 180)
        A -= 360;
    if (B - A > 180)
        B -= 360;
    return Ref + A - B;
}

bool CEqual(const complex &A, const complex &B)
{
    return std::fabs(A.Re - B.Re) <= 1e-8 && std::fabs(A.Im - B.Im) <= 1e-8;
}

// Powers are built one multiplication at a time. A power that lands in the marker band is left
// unscaled, and CAdd then turns the sum into the marker.
void CPolyAt(complex &R, const PFVector &Coeffs, uint8_t Degree, const complex &Z)
{
    if (!CValid(Z)) {
        R = InfinityMarker;
        return;
    }
    const int N = std::min<int>(Degree, MaxOrder);
    complex Sum{Coeffs[0], 0};
    complex Power = Z;
    for (int i = 1; i <= N; ++i) {
        complex Term = Power;
        CScale(Term, Coeffs[i]);
        CAdd(Sum, Sum, Term);
        CMul(Power, Power, Z);
    }
    R = Sum;
}

std::string FixedText(double X, int Decimals, int Width)
{
    char Buf[400];
    const auto Res = std::to_chars(Buf, Buf + sizeof Buf, X, std::chars_format::fixed, Decimals);
    std::string Text(Buf, Res.ptr);
    if (static_cast<int>(Text.size()) < Width)
        Text.insert(0, Width - Text.size(), ' ');
    return Text;
}

std::string ComplexText(const complex &Z)
{
    if (!CValid(Z))
        return "Infinity";
    auto F = [](double X) { return FixedText(X, 4, 8); };
    return "(" + F(Z.Re) + ")+j*(" + F(Z.Im) + ") = (" + F(CAbs(Z)) + ")*e^j(" + F(CArg(Z)) + ")";
}

// Computes X^N for any integer N through exp and log of |X|, with the sign restored for negative X
// and odd N: PowerInt(3, -2) = -8. X = 0 is checked first, so it gives 0 even for N = 0.
double PowerInt(int32_t N, double X)
{
    if (X == 0)
        return 0;
    if (N == 0)
        return 1;
    const double V = std::exp(N * std::log(std::fabs(X)));
    return (X < 0 && N % 2 != 0) ? -V : V;
}

namespace {

// The true degree of B: its highest coefficient that is not practically zero.
int LeadingIndex(const PFVector &B, uint8_t DegB)
{
    for (int k = std::min<int>(DegB, MaxOrder); k > 0; --k)
        if (std::fabs(B[k]) > 1e-8)
            return k;
    return 0;
}

} // namespace

// Long division that keeps only the quotient. With A = 2 + 3s + s^2 and B = 1 + s, Q[1] = 1 and A
// becomes 2 + 2s, then Q[0] = 2, so Q = 2 + s. When A's degree is below B's, Q is 0 with degree 0.
void PolyDiv(const PFVector &A, uint8_t DegA, const PFVector &BIn, uint8_t DegB, PFVector &Q, uint8_t &DegQ)
{
    // Copies first: the quotient may be one of the operands.
    PFVector R = A;
    const PFVector B = BIn;
    const int N = LeadingIndex(B, DegB);
    const int DA = std::min<int>(DegA, MaxOrder);
    Q.fill(0);
    DegQ = 0;
    if (DA < N)
        return;
    DegQ = static_cast<uint8_t>(DA - N);
    for (int j = DegQ; j >= 0; --j) {
        Q[j] = R[j + N] / B[N];
        for (int l = 0; l <= N; ++l)
            R[j + N - l] -= Q[j] * B[N - l];
    }
}

// B's degree comes from its leading nonzero coefficient, so zeros above it do not raise DegP.
void PolyMul(const PFVector &AIn, uint8_t DegA, const PFVector &BIn, uint8_t DegB, PFVector &P, uint8_t &DegP)
{
    const PFVector A = AIn, B = BIn;
    const int N = LeadingIndex(B, DegB);
    const int DA = std::min<int>(DegA, MaxOrder);
    // A product above degree 10 does not fit: its higher terms are dropped.
    DegP = static_cast<uint8_t>(std::min<int>(DA + N, MaxOrder));
    P.fill(0);
    for (int m = 0; m <= N; ++m)
        for (int i = 0; i <= DA && i + m <= MaxOrder; ++i)
            P[i + m] += A[i] * B[m];
}
