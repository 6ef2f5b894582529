/*
 * Derives quality figures from a sampled step response, from the poles of a denominator and from
 * loop frequency tables. IdentifyByAreas turns the step response into weighted areas, then into a
 * power series, and fits nine rational models to that series. The other routines scan their tables
 * and report through Status instead of failing; some nonzero Status values leave outputs
 * unwritten.
 */
#include "uACSIndices.h"

#include <algorithm>
#include <cmath>

namespace {

// Simpson's sums of (1 - y)*(-t)^j over a normalised step response; a
// zero-th power is 1 even at t = 0.
double PowerOrOne(int32_t j, double X) { return j == 0 ? 1 : PowerInt(j, X); }

} // namespace

void IdentifyByAreas(double X, PFArray &Models, uint8_t &Count, PFVector &Areas, PFVector &Coeffs,
                     const TablPK &Table)
{
    if (Table.Count < 1)
        return;
    const double h = Table.T[1] - Table.T[0];
    const int m = std::min(Table.Count - 1, MaxPoints);
    const double YEnd = Table.Y[m];
    // With no samples or a final value of 0, nothing is written, Count included.
    if (YEnd == 0)
        return;
    std::array<double, TableSize> Y;
    for (int i = 0; i < TableSize; ++i)
        Y[i] = Table.Y[i] / YEnd;

    // m/2 rounded half to even; 2K never passes entry 200.
    const int K = static_cast<int>(std::nearbyint(m / 2.0));
    Areas.fill(0);
    double Factorial = 1;
    for (int j = 0; j <= 4; ++j) {
        if (j > 0)
            Factorial *= j;
        double Odd = 0, Even = 0;
        for (int i = 1; i <= K; ++i) {
            Odd += (1 - Y[2 * i - 1]) * PowerOrOne(j, -(2 * i - 1) * h);
            Even += (1 - Y[2 * i]) * PowerOrOne(j, -2 * i * h);
        }
        const double End = j == 0 ? 2 - Y[0] - Y[m] : (1 - Y[m]) * PowerInt(j, -m * h);
        // Areas[j] stands for the integral of (1 - y)(-t)^j divided by j!, by Simpson's h/3
        // weighting.
        Areas[j] = (4 * Odd + 2 * Even + End) * h / (3 * Factorial);
    }

    Coeffs.fill(0);
    Coeffs[0] = 1;
    Coeffs[1] = Areas[0];
    // Each coefficient adds Areas[k-1] to the products of earlier areas and coefficients:
    // Coeffs[2] = Areas[1] + Areas[0]^2.
    for (int k = 2; k <= 5; ++k) {
        double C = Areas[k - 1];
        for (int v = 0; v <= k - 2; ++v)
            C += Areas[v] * Coeffs[k - 1 - v];
        Coeffs[k] = C;
    }

    Count = 0;
    // q = 0 takes p = 1..5, q = 1 takes p = 2..4, and q = 2 takes only p = 3, so Count ends at 9.
    for (int q = 0; q <= 2; ++q)
        for (int p = q + 1; p <= 5 - q; ++p) {
            double b[3] = {1, 0, 0};
            if (q == 1)
                b[1] = -Coeffs[p + 1] / Coeffs[p];
            if (q == 2) {
                b[2] = (Coeffs[p + 1] * Coeffs[p + 1] - Coeffs[p] * Coeffs[p + 2]) /
                       (Coeffs[p] * Coeffs[p] - Coeffs[p - 1] * Coeffs[p + 1]);
                b[1] = (-Coeffs[p + 1] - b[2] * Coeffs[p - 1]) / Coeffs[p];
            }
            TransferFunction &M = Models[Count++];
            M = TransferFunction{};
            M.NumOrder = static_cast<uint8_t>(q);
            for (int v = 0; v <= q; ++v)
                M.Num[v] = b[v];
            M.DenOrder = static_cast<uint8_t>(p);
            M.Den[0] = 1;
            // Den is Num times the series in Coeffs, cut off at degree p.
            for (int k = 1; k <= p; ++k) {
                double d = Coeffs[k] + (k <= q ? b[k] : 0);
                for (int v = 1; v <= std::min(k - 1, q); ++v)
                    d += b[v] * Coeffs[k - v];
                M.Den[k] = d;
            }
            // The static gain is the final value over the step height: YEnd = 2 with X = 0.5 gives
            // 4.
            M.Gain = YEnd / X;
            M.Delay = 0;
        }
}

void StepIndices(double Target, TypePPK &Idx, uint8_t &Status, const TablPK &Table)
{
    const auto &T = Table.T;
    const auto &Y = Table.Y;
    const int n = std::min(Table.Count, MaxPoints);
    if (n < 1 || T[2] - T[1] < 1e-8) {
        Status = 2;
        return;
    }
    // The response is unsettled when its last slope per unit time reaches 1% of the final value:
    // Y[n] = 1 with a rise of 0.001 in 0.1 gives 0.01, so Status is 1.
    if (std::fabs((Y[n] - Y[n - 1]) / (T[n] - T[n - 1])) >= std::fabs(0.01 * Y[n])) {
        Status = 1;
        return;
    }
    Status = 0;
    const double Final = Y[n];
    Idx.FinalValue = Final;
    Idx.StaticError = std::fabs(Target - Final);

    // The first maximum grows until the curve, once above its final value,
    // falls; the second is the highest rise after that fall.
    double First = Y[0], Second = Final, Prev = Y[0];
    bool Above = false, Fell = false;
    // With Y = 0, 0.8, 1.2, 1.1, 0.95, 1.05, 1.0, First grows to 1.2 and the drop to 1.1 sets
    // Fell. The second peak is then 1.05, which gives Overshoot 0.2, SecondPeak 0.05 and Decay
    // 0.75.
    for (int i = 0; i <= n; ++i) {
        const double V = Y[i];
        if (!Fell) {
            if (V > First)
                First = V;
            if (Above && V < Prev)
                Fell = true;
            if (V > Final)
                Above = true;
        } else if (V > Prev && V > Second) {
            Second = V;
        }
        Prev = V;
    }
    Idx.Overshoot = First - Final;
    Idx.SecondPeak = Second - Final;
    Idx.Decay = (!Fell || std::fabs(Idx.Overshoot) < 1e-8) ? 1 : 1 - Idx.SecondPeak / Idx.Overshoot;
    Idx.RelOvershoot = std::fabs(Final) >= 1e-8 ? Idx.Overshoot / Final : Idx.Overshoot;

    // When the overshoot is 0 as well, the band is empty, and SettleTime becomes T[n].
    double Lo, Hi;
    if (std::fabs(Final) >= 1e-8)
        Lo = 0.95 * Final, Hi = 1.05 * Final;
    else
        Lo = -0.05 * Idx.Overshoot, Hi = 0.05 * Idx.Overshoot;
    if (Lo > Hi) // a negative response has its band the other way round
        std::swap(Lo, Hi);
    Idx.SettleTime = T[0]; // settled from the first sample on
    for (int i = 0; i <= n; ++i)
        if (!(Y[i] > Lo && Y[i] < Hi))
            Idx.SettleTime = T[i];
}

void RootIndices(TypeKPK &Idx, uint8_t &Status, const TransferFunction &TF)
{
    Idx.Oscillation = 1000000;
    Idx.Stability = 1000000;
    Idx.Stable = true;
    Status = 0;
    PFComplexVector Roots{};
    uint8_t Count = 0;
    const uint8_t Degree = std::min(TF.DenOrder, MaxOrder);
    if (!PolyRoots(TF.Den, Degree, Roots, Count)) {
        // Poles that cannot be found may lie anywhere: no verdict.
        Status = 1;
        Idx.Stable = false;
        return;
    }
    // Having no poles still counts as stable, with both indices left at 1e6.
    if (Count == 0)
        Status = 1;
    // Poles at -1±2j and -3 give Stability 1 and Oscillation 0.5; a real pole counts as 1e6 toward
    // Oscillation.
    for (int j = 1; j <= Count; ++j) {
        const complex &p = Roots[j];
        Idx.Stability = std::min(Idx.Stability, -p.Re);
        const double Ratio = std::fabs(p.Im) <= 1e-8 ? 1000000 : std::fabs(p.Re / p.Im);
        Idx.Oscillation = std::min(Idx.Oscillation, Ratio);
    }
    if (Idx.Stability < 0)
        Idx.Stable = false;
}

void FreqIndices(TypeFPK &Idx, uint8_t &Status, const TablAFH &T1, const TablAFH &T2, const TablAFH &T3)
{
    if (T1.W[2] - T1.W[1] < 1e-8) {
        Status = 3;
        return;
    }
    Status = 0;
    auto Peak = [](const TablAFH &T, double &MaxAmp, double &Freq) {
        const int n = std::clamp(T.Count, 0, MaxPoints);
        int Best = 0;
        for (int i = 1; i <= n; ++i)
            if (T.Amp[i] > T.Amp[Best])
                Best = i;
        MaxAmp = T.Amp[Best];
        Freq = T.W[Best];
        return Best == n; // still rising at the end of the table
    };
    if (Peak(T2, Idx.MaxAmp2, Idx.PeakFreq2))
        Status = 1;
    // When both tables peak at their last point, Status ends as 2.
    if (Peak(T3, Idx.MaxAmp3, Idx.PeakFreq3))
        Status = 2;

    Idx.CrossDistance = T1.Amp[0];
    int Unity = 0;
    // Because the scan runs downward, the lowest-frequency crossing is the one kept. Without a
    // crossing, entry 0 supplies both values.
    for (int k = std::clamp(T1.Count, 0, MaxPoints); k >= 1; --k) {
        if (T1.Re[k] < 0 && T1.Im[k] * T1.Im[k - 1] < 0)
            Idx.CrossDistance = -T1.Re[k];
        if (T1.Amp[k] < 1 && T1.Amp[k - 1] > 1)
            Unity = k;
    }
    Idx.PhaseAtUnity = T1.Phase[Unity] - 180;
}

double TableDistance(const TablPK &A, const TablPK &B)
{
    const int n = std::min({A.Count, B.Count, MaxPoints});
    double Sum = 0;
    // Sums the squared differences over entries 0..n, where n is the shorter table's count.
    for (int i = 0; i <= n; ++i)
        Sum += (A.Y[i] - B.Y[i]) * (A.Y[i] - B.Y[i]);
    return Sum;
}

uint8_t ByteIdentity(uint8_t B) { return B; }
