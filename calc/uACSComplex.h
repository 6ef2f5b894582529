#pragma once
// Complex numbers with an infinity marker of their own, and the real polynomials
// of the control calculations (coefficients by ascending power, degree 0..10).
//
// A division by a modulus near zero does not fail: it gives the marker, and
// every operation hands the marker on, so that a long chain of complex
// arithmetic (a frequency response, a residue) never raises.
#include <array>
#include <cstdint>
#include <string>

struct complex {
    double Re = 0;
    double Im = 0;
};

constexpr int PFSize = 11; // entries 0..10
constexpr uint8_t MaxOrder = PFSize - 1;

using PFVector = std::array<double, PFSize>;
using PFComplexVector = std::array<complex, PFSize>;
using PFByteVector = std::array<uint8_t, PFSize>;
using matr = std::array<std::array<double, PFSize>, PFSize>;
using dmatr = std::array<std::array<double, 6>, 6>;

constexpr double PiValue = 3.1415926535897932385;
constexpr double InfinityPart = 2.1e9;
constexpr complex InfinityMarker{InfinityPart, InfinityPart};

bool CValid(double Re, double Im);
inline bool CValid(const complex &Z) { return CValid(Z.Re, Z.Im); }

void CAssign(complex &R, const complex &Z);
void CAdd(complex &R, const complex &A, const complex &B);
void CSub(complex &R, const complex &A, const complex &B);
void CMul(complex &R, const complex &A, const complex &B);
void CDiv(complex &R, const complex &A, const complex &B);
void CScale(complex &Z, double X);
void CExp(complex &R, const complex &Z);
void CPolar(complex &R, double Magnitude, double AngleDeg);
double CAbs(const complex &Z);
double CArg(const complex &Z);
double CArgNear(const complex &Z, double Ref);
bool CEqual(const complex &A, const complex &B);
void CPolyAt(complex &R, const PFVector &Coeffs, uint8_t Degree, const complex &Z);
std::string ComplexText(const complex &Z);

double PowerInt(int32_t N, double X);
void PolyDiv(const PFVector &A, uint8_t DegA, const PFVector &B, uint8_t DegB, PFVector &Q, uint8_t &DegQ);
void PolyMul(const PFVector &A, uint8_t DegA, const PFVector &B, uint8_t DegB, PFVector &P, uint8_t &DegP);

// X in fixed notation with Decimals decimals, blanks in front up to Width
// characters; always "." as the separator, whatever the locale.
std::string FixedText(double X, int Decimals, int Width);
