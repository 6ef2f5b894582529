/*
 * Evaluates transfer functions at points s on a line chosen by Sigma and Mode, one table entry for
 * each frequency W0, W0 + Step, and so on. NumAndDen keeps the numerator (with gain and delay)
 * apart from the denominator, so that the loop routine can form the characteristic sum as well as
 * the quotients. DPartition solves, at the same points, for the controller gains that put a
 * closed-loop root at s.
 */
#include "uACSFreq.h"

#include <algorithm>
#include <cmath>

namespace {

complex PointOf(double Sigma, bool Mode, double W)
{
    return Mode ? complex{Sigma, W} : complex{-Sigma * W, W};
}

uint8_t Order(uint8_t O) { return std::min(O, MaxOrder); }

// Gain*Num(s)*e^(-Delay*s) and Den(s).
void NumAndDen(const TransferFunction &TF, const complex &S, complex &N, complex &D)
{
    complex Lag;
    CPolyAt(N, TF.Num, Order(TF.NumOrder), S);
    CScale(N, TF.Gain);
    CExp(Lag, complex{-TF.Delay * S.Re, -TF.Delay * S.Im});
    CMul(N, N, Lag);
    CPolyAt(D, TF.Den, Order(TF.DenOrder), S);
}

void Store(TablAFH &Table, int k, double W, const complex &V)
{
    Table.W[k] = W;
    Table.Re[k] = V.Re;
    Table.Im[k] = V.Im;
    Table.Amp[k] = CAbs(V);
    // The first point takes the principal angle. Later points stay within 180 of the one before,
    // so a phase falling past -180 goes on to -200 instead of jumping to 160.
    Table.Phase[k] = k == 1 ? CArg(V) : CArgNear(V, Table.Phase[k - 1]);
}

// Magnitudes below 1e-30 become 1e-30 with their sign (-1e-30 for 0), so that
// the boundary formulas never divide by zero.
double AwayFromZero(double X)
{
    if (std::fabs(X) >= 1e-30)
        return X;
    return X > 0 ? 1e-30 : -1e-30;
}

} // namespace

void FreqResponse(double Sigma, bool Mode, double W0, double Step, int32_t Points, TablAFH &Table,
                  const TransferFunction &TF)
{
    Table = TablAFH{};
    // Count is clamped to 0..MaxPoints; entry 0 stays zero.
    Table.Count = std::clamp(Points, 0, MaxPoints);
    double W = W0;
    for (int k = 1; k <= Table.Count; ++k) {
        const complex S = PointOf(Sigma, Mode, W);
        complex N, D, V;
        NumAndDen(TF, S, N, D);
        CDiv(V, N, D);
        Store(Table, k, W, V);
        W += Step;
    }
}

void LoopFreqResponse(double Sigma, bool Mode, double W0, double Step, int32_t Points, TablAFH &T1, TablAFH &T2,
                      TablAFH &T3, TablAFH &T4, TablAFH &T5, const TransferFunction &TF1,
                      const TransferFunction &TF2)
{
    const int32_t Count = std::clamp(Points, 0, MaxPoints);
    for (TablAFH *T : {&T1, &T2, &T3, &T4, &T5}) {
        *T = TablAFH{};
        T->Count = Count;
    }
    const complex One{1, 0};
    double W = W0;
    for (int k = 1; k <= Count; ++k) {
        const complex S = PointOf(Sigma, Mode, W);
        complex N1, D1, N2, D2, W1, W2, Open, Char, Dd, Closed;
        NumAndDen(TF1, S, N1, D1);
        NumAndDen(TF2, S, N2, D2);
        CDiv(W1, N1, D1);
        CDiv(W2, N2, D2);
        CMul(Open, W1, W2);
        CMul(Char, N1, N2);
        CMul(Dd, D1, D2);
        CAdd(Char, Char, Dd);
        // A 1 + W near zero makes the three closed-loop quotients the marker instead of failing.
        CAdd(Closed, One, Open); // 1 + W
        complex V;
        Store(T1, k, W, Open);
        Store(T2, k, W, Char);
        CDiv(V, Open, Closed);
        Store(T3, k, W, V);
        CDiv(V, One, Closed);
        Store(T4, k, W, V);
        CDiv(V, W2, Closed);
        Store(T5, k, W, V);
        W += Step;
    }
}

void DPartition(double Sigma, double Alpha, double W0, double Step, uint8_t Points, bool Mode, TablD &Table,
                const TransferFunction &TF)
{
    Table = TablD{};
    Table.Count = std::min<int32_t>(Points, MaxPoints);
    double W = W0;
    for (int k = 1; k <= Table.Count; ++k) {
        // At W near 0, S.Im would be 0 and the PI formula divides by it, so the point j*Step/5 is
        // used there.
        const complex S = std::fabs(W) <= 1e-8 ? complex{0, Step / 5} : PointOf(Sigma, Mode, W);
        complex G, D;
        NumAndDen(TF, S, G, D);
        double Ki, Kp;
        if (Alpha < 1e-8) {
            complex SD, H;
            CMul(SD, S, D);
            CDiv(H, SD, G);
            // From s*D + G*(Kp*s + Ki) = 0, Kp*s + Ki = -H; its imaginary part gives Kp, and its
            // real part then gives Ki.
            Kp = -H.Im / S.Im;
            Ki = -S.Re * Kp - H.Re;
        } else {
            complex Q, P1, P2;
            CMul(Q, S, D);
            CMul(P1, S, G);
            CMul(P2, S, P1);
            CScale(P2, Alpha);
            // Multiplied by Ki, s*D + G*(Ki + Kp*s + Kd*s^2) = 0 becomes Ki*Q + Ki^2*G + Kp*Ki*P1
            // + Kp^2*P2 = 0. Its imaginary part minus ImP2/ReP2 times its real part drops Kp^2,
            // and after dividing by Ki this leaves Kp = a + b*Ki. Put into the real part, it gives
            // A*Ki^2 + B*Ki + C = 0.
            const double ReP2 = AwayFromZero(P2.Re), ImP2 = AwayFromZero(P2.Im);
            const double c = AwayFromZero(P1.Im - P1.Re * ImP2 / ReP2);
            const double a = -(Q.Im - Q.Re * ImP2 / ReP2) / c;
            const double b = -(G.Im - G.Re * ImP2 / ReP2) / c;
            const double A = AwayFromZero(ReP2 * b * b + P1.Re * b + G.Re);
            const double B = 2 * ReP2 * a * b + P1.Re * a + Q.Re;
            const double C = ReP2 * a * a;
            // Without two distinct real roots, the vertex is taken. Otherwise the sign of A picks
            // the larger root.
            if (B * B <= 4 * A * C)
                Ki = -B / (2 * A);
            else
                Ki = ((A > 0 ? 1 : -1) * std::sqrt(B * B - 4 * A * C) - B) / (2 * A);
            Kp = b * Ki + a;
        }
        Table.W[k] = W;
        Table.Ki[k] = Ki;
        Table.Kp[k] = Kp;
        Table.Kd[k] = Ki == 0 ? 0 : Alpha * Kp * Kp / Ki;
        W += Step;
    }
}
