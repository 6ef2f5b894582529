#pragma once
// Roots of real polynomials, poles and residues of a transfer function, and
// the time response that follows from them, as a table and as a formula text.
#include "uACSCalc.h"
#include "uACSComplex.h"

#include <array>
#include <cstdint>
#include <string>

constexpr int TableSize = 201;  // entries 0..200
constexpr int MaxPoints = TableSize - 1;

// A time response: Count points in entries 1..Count or 0..Count, as each producer says.
struct TablPK {
    int32_t Count = 0;
    std::array<double, TableSize> T{};
    std::array<double, TableSize> Y{};
};

// The state of one root search: the polynomial left to search, with leading
// coefficient 1, and the point the search now running has found.
struct TRootSearch {
    PFVector Coeffs{};
    uint8_t Degree = 0;
    double Re = 0;
    double Im = 0;
    bool Found = false;
};

// Roots in entries 1..Count, as many as the degree once zero coefficients above
// it are dropped; a pair is reported as (Re, Im), (Re, -Im). The rectangle
// search finds what it can and simultaneous iteration the rest, and every
// root is refined on the polynomial given; the set is given only when each
// root in it is as accurate as the coefficients allow and each root is given
// as often as the polynomial has it, else every root comes from simultaneous
// iteration, a k-fold root as k approximations scattered about it by what its
// conditioning allows. False, with Count 0 and Roots as they were, when there
// are none to give: a coefficient that is no number, the zero polynomial,
// roots beyond the range of doubles, or no set that meets that standard.
bool PolyRoots(const PFVector &Coeffs, uint8_t Degree, PFComplexVector &Roots, uint8_t &Count);

// The poles are those of PolyRoots brought to the accuracy of doubles, pairs
// staying pairs; a pole whose bound on its distance from the nearest root
// refining would widen keeps (with its mate) the place PolyRoots gave it.
// False, with Count 0 and nothing else written, when the poles cannot be found.
bool Residues(PFComplexVector &Poles, PFComplexVector &Res, uint8_t &Count, PFByteVector &IsComplex,
              PFByteVector &Repeated, PFByteVector &Mark, const TransferFunction &TF);

// How far the sum of the residues' terms may be off, to first order, from
// what the poles and residues of the coefficients give: each pole off by its
// Newton correction, and the rounding of residues and sum. Infinite where a
// pole is no root as a double holds it, or at a repeated pole.
double ResidueSumError(const PFComplexVector &Poles, const PFComplexVector &Res, uint8_t Count,
                       const TransferFunction &TF);

void ResponseTable(const PFComplexVector &Poles, const PFComplexVector &Res, uint8_t Count,
                   const PFByteVector &IsComplex, const PFByteVector &Repeated, const PFByteVector &Mark,
                   double Tau, double T0, double Step, int32_t Points, TablPK &Table);

void ResponseText(std::string &Text, const PFComplexVector &Poles, const PFComplexVector &Res, uint8_t Count,
                  const PFByteVector &IsComplex, const PFByteVector &Repeated, double Tau, const PFByteVector &Mark);
