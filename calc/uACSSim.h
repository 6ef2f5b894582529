#pragma once
// Closed loops of a controller, the plant of `ASRData` and its transport delay,
// stepped in discrete time, and the analytic step response of a transfer
// function with its formula.
#include "uACSCalc.h"
#include "uACSRoots.h"

#include <cstdint>
#include <string>

// Every simulation runs this many steps, whatever its horizon.
constexpr int SimulationSteps = 10002;

// Y1, E1, U1: output, error and control at StartTime + k*Period, k = 0..Points;
// Y2, E2, U2: the same at 200 finer intervals over the same horizon.
void SimulateLoop(TablPK &Y1, TablPK &E1, TablPK &U1, TablPK &Y2, TablPK &E2, TablPK &U2);
void SimulateRelay(TablPK &Y1, TablPK &E1, TablPK &U1, TablPK &Y2, TablPK &E2, TablPK &U2);

// The transfer function whose impulse response is the step response of TF to a
// step of height X (from the initial state Init when WithInit). False when the
// result would not fit in ten orders; R is then left empty.
bool BuildResponseTF(double X, const PFVector &Init, bool WithInit, TransferFunction &R, const TransferFunction &TF);

// False, with Count 0 and the text "y(t) =", when there is no response to give:
// a step height, start, interval or delay that is no finite number, a plant of
// order 10, poles that cannot be found, poles the sum of single poles' terms
// cannot describe (repeated ones, or ones so close that their residues are not
// known to the response's accuracy), or samples beyond the range of doubles.
bool StepResponse(double X, double T0, double Step, bool WithInit, uint8_t Points, const PFVector &Init,
                  const TransferFunction &TF, TablPK &Table, std::string &Text);
