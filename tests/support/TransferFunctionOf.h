/*
 * Builds a TransferFunction for tests. The coefficients are copied into Num and Den, and each
 * order is its list's size minus one. Gain and delay are set as given.
 */
#pragma once
// A transfer function from its coefficient lists, lowest power first.
#include <cstdint>
#include <vector>

#include "uACSCalc.h"

inline TransferFunction Tf(const std::vector<double> &Num, const std::vector<double> &Den, double Gain,
                           double Delay = 0)
{
    TransferFunction F;
    for (std::size_t i = 0; i < Num.size(); ++i)
        F.Num[i] = Num[i];
    for (std::size_t i = 0; i < Den.size(); ++i)
        F.Den[i] = Den[i];
    F.NumOrder = static_cast<uint8_t>(Num.size() - 1);
    F.DenOrder = static_cast<uint8_t>(Den.size() - 1);
    F.Gain = Gain;
    F.Delay = Delay;
    return F;
}
