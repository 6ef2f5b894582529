#pragma once
// Frequency responses of one transfer function or of a loop of two, and the
// boundary of PI/PID settings in the plane of the controller gains.
#include "uACSCalc.h"
#include "uACSRoots.h"

#include <array>
#include <cstdint>

// Points in entries 1..Count; the phase is kept continuous from point to point.
struct TablAFH {
    int32_t Count = 0;
    std::array<double, TableSize> W{};
    std::array<double, TableSize> Re{};
    std::array<double, TableSize> Im{};
    std::array<double, TableSize> Amp{};
    std::array<double, TableSize> Phase{};
};

struct TablD {
    int32_t Count = 0;
    std::array<double, TableSize> W{};
    std::array<double, TableSize> Ki{};
    std::array<double, TableSize> Kp{};
    std::array<double, TableSize> Kd{};
};

// Mode true: s = Sigma + j*w; false: s = -Sigma*w + j*w (Sigma the oscillation index).
void FreqResponse(double Sigma, bool Mode, double W0, double Step, int32_t Points, TablAFH &Table,
                  const TransferFunction &TF);
// T1 the open loop W1*W2, T2 N1e1*N2e2 + D1*D2, T3 W/(1+W), T4 1/(1+W), T5 W2/(1+W).
void LoopFreqResponse(double Sigma, bool Mode, double W0, double Step, int32_t Points, TablAFH &T1, TablAFH &T2,
                      TablAFH &T3, TablAFH &T4, TablAFH &T5, const TransferFunction &TF1,
                      const TransferFunction &TF2);
// Alpha below 1e-8: PI; otherwise PID with Kd = Alpha*Kp^2/Ki.
void DPartition(double Sigma, double Alpha, double W0, double Step, uint8_t Points, bool Mode, TablD &Table,
                const TransferFunction &TF);
