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

// The state of one root search, kept from one search to the next: the found
// point is that of the last successful search.
struct TRootSearch {
    PFVector Coeffs{};
    uint8_t Degree = 0;
    double Re = 0;
    double Im = 0;
    bool Found = false;    // found by the search now running
    bool HasPoint = false; // some search has found a point
};

// Roots in entries 1..Count; imaginary parts are searched from 0 upward and the
// conjugates added, so a pair is reported as (Re, Im), (Re, -Im).
void PolyRoots(const PFVector &Coeffs, uint8_t Degree, PFComplexVector &Roots, uint8_t &Count);

void Residues(PFComplexVector &Poles, PFComplexVector &Res, uint8_t &Count, PFByteVector &IsComplex,
              PFByteVector &Repeated, PFByteVector &Mark, const TransferFunction &TF);

void ResponseTable(const PFComplexVector &Poles, const PFComplexVector &Res, uint8_t Count,
                   const PFByteVector &IsComplex, const PFByteVector &Repeated, const PFByteVector &Mark,
                   double Tau, double T0, double Step, int32_t Points, TablPK &Table);

void ResponseText(std::string &Text, const PFComplexVector &Poles, const PFComplexVector &Res, uint8_t Count,
                  const PFByteVector &IsComplex, const PFByteVector &Repeated, double Tau, const PFByteVector &Mark);
