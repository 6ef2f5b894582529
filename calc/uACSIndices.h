#pragma once
// Transfer functions identified from a step response by the method of areas,
// and quality indices of step responses, poles and frequency responses.
#include "uACSCalc.h"
#include "uACSFreq.h"
#include "uACSRoots.h"

#include <array>
#include <cstdint>

using PFArray = std::array<TransferFunction, 10>;

struct TypePPK {
    double SettleTime = 0;
    double StaticError = 0;
    double FinalValue = 0;
    double Overshoot = 0;
    double SecondPeak = 0;
    double Decay = 0;
    double RelOvershoot = 0;
};

struct TypeKPK {
    double Oscillation = 0;
    double Stability = 0;
    bool Stable = false;
};

struct TypeFPK {
    double MaxAmp2 = 0;
    double MaxAmp3 = 0;
    double PeakFreq2 = 0;
    double PeakFreq3 = 0;
    double CrossDistance = 0;
    double PhaseAtUnity = 0;
};

// Nine candidate models (numerator degree 0..2) from the step response to a
// step of height X, sampled at equal intervals in entries 0..Count-1.
void IdentifyByAreas(double X, PFArray &Models, uint8_t &Count, PFVector &Areas, PFVector &Coeffs,
                     const TablPK &Table);
// Status 0 done, 1 not settled, 2 no increasing time grid.
void StepIndices(double Target, TypePPK &Idx, uint8_t &Status, const TablPK &Table);
// Status 0 done, 1 no poles; also 1, with Stable false and the indices at their
// start values, when the poles cannot be found.
void RootIndices(TypeKPK &Idx, uint8_t &Status, const TransferFunction &TF);
// Status 0 done, 1 T2 peaks at its last point, 2 T3 does, 3 no increasing frequencies.
void FreqIndices(TypeFPK &Idx, uint8_t &Status, const TablAFH &T1, const TablAFH &T2, const TablAFH &T3);
double TableDistance(const TablPK &A, const TablPK &B);
uint8_t ByteIdentity(uint8_t B);
