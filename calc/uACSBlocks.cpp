/*
 * Implements the blocks declared in the header. Each Init reads the global step dt once and turns
 * continuous parameters into difference-equation coefficients; Step then advances one sample and
 * shifts the history. block2 and blockN keep input and output histories, blockT keeps a ring of
 * samples, and blockWave draws noise from a clock-seeded generator. Init (Create for the delay)
 * must come before Step, and changing dt afterwards does not affect an initialised block.
 */
#include "uACSBlocks.h"

#include "uTextHelpers.h"

#include <chrono>
#include <cmath>

double dt = 1;

void block2::Init(double K, double d0, double d1, double d2, double r0, double r1, double r2,
                  double x1, double y1, double x2, double y2)
{
    // A nonzero d0 means no integrator. d0 zero with d1 nonzero means one. Both zero means two,
    // and the gain then divides by d2.
    if (!IsZero(d0)) {
        Kind = 0;
        Gain = K * r0 / d0;
    } else if (IsZero(d1)) {
        Kind = 2;
        Gain = K * r0 / d2;
    } else {
        Kind = 1;
        Gain = K * r0 / d1;
    }
    Discretise(K, d0, d1, d2, r0, r1, r2);
    SetState(x1, y1, x2, y2);
}

void block2::Discretise(double K, double d0, double d1, double d2, double r0, double r1, double r2)
{
    const double h = dt;
    // The equation is multiplied through by h^2. Example: d0=1, d1=d2=0, h=1 gives D=1 and
    // A1=A2=0, so B0=K*(r0+r1+r2).
    const double D = d0 * h * h + d1 * h + d2;
    B0 = K * (r0 * h * h + r1 * h + r2) / D;
    B1 = -K * (2 * r2 + r1 * h) / D;
    B2 = K * r2 / D;
    A1 = (2 * d2 + d1 * h) / D;
    A2 = -d2 / D;
}

void block2::SetState(double x1, double y1, double x2, double y2)
{
    X1 = x1;
    Y1 = y1;
    X2 = x2;
    Y2 = y2;
}

double block2::Output(double u) const { return B0 * u + B1 * X1 + B2 * X2 + A1 * Y1 + A2 * Y2; }

double block2::Step(double u)
{
    const double y = Output(u);
    X2 = X1;
    Y2 = Y1;
    X1 = u;
    Y1 = y;
    return y;
}

double block2::StepLimited(double u, double Lo, double Hi)
{
    double y = Output(u);
    if (y < Lo)
        y = Lo;
    if (y > Hi)
        y = Hi;
    X2 = X1;
    Y2 = Y1;
    X1 = u;
    Y1 = y;
    return y;
}

void block2::Assign(const block2 &Src) { *this = Src; }

void blockN::Reset()
{
    B.fill(0);
    A.fill(0);
    Den.fill(0);
    Num.fill(0);
    U.fill(0);
    Y.fill(0);
    Gain = 1;
}

void blockN::Init()
{
    // A zero step would divide by dt^m, so the previous coefficients are kept.
    if (dt == 0)
        return;
    // C[m][d]: coefficient of z^-d in (1 - 1/z)^m.
    matr C{};
    for (int m = 0; m < PFSize; ++m) {
        C[m][0] = 1;
        for (int d = 1; d <= m; ++d)
            C[m][d] = -C[m][d - 1] * (m - d + 1) / d;
    }
    PFVector Scale{}; // dt^m
    Scale[0] = 1;
    for (int m = 1; m < PFSize; ++m)
        Scale[m] = Scale[m - 1] * dt;
    // Dividing by S makes A[0] exactly 1. An all-zero Den leaves the coefficients untouched.
    double S = 0;
    for (int m = 0; m < PFSize; ++m)
        S += Den[m] / Scale[m];
    if (S == 0)
        return;
    for (int d = 0; d < PFSize; ++d) {
        double Bd = 0, Ad = 0;
        for (int m = 0; m < PFSize; ++m) {
            Bd += Gain * Num[m] * C[m][d] / (Scale[m] * S);
            Ad += Den[m] * C[m][d] / (Scale[m] * S);
        }
        B[d] = Bd;
        A[d] = Ad;
    }
}

double blockN::Step(double u)
{
    // Histories shift first. A[0] is never read, since it is 1.
    for (int j = PFSize - 1; j >= 1; --j) {
        U[j] = U[j - 1];
        Y[j] = Y[j - 1];
    }
    double y = B[0] * u;
    for (int j = 1; j < PFSize; ++j)
        y += B[j] * U[j] - A[j] * Y[j];
    U[0] = u;
    Y[0] = y;
    return y;
}

void blockT::Init(double Delay, double Initial)
{
    if (!(Delay > 0)) // negative, and a delay that is no number
        Delay = 0;
    T = Delay;
    // Round half to even, as the length of the ring depends on it; the ring is
    // bounded, so that a delay or a time step out of all proportion cannot
    // exhaust the memory.
    const double Length = std::nearbyint(Delay / dt + 0.5);
    // A length that is no number (0/0 when dt is zero) gives N=0, a pass-through.
    if (!(Length >= 0))
        N = 0;
    else if (!(Length < MaxSamples))
        N = MaxSamples;
    else
        N = static_cast<int32_t>(Length);
    Pos = 1;
    if (N >= 2)
        Samples.assign(static_cast<std::size_t>(N) + 1, Initial);
}

double blockT::Step(double x)
{
    if (N < 2)
        return x;
    // After advancing, Pos holds the oldest sample, written N-1 steps ago.
    Samples[Pos] = x;
    ++Pos;
    if (Pos > N)
        Pos = 1;
    return Samples[Pos];
}

double blockT::Peek(double x) const
{
    if (N < 2)
        return x;
    // Returns what the next Step will return, without writing to the ring.
    return Samples[Pos >= N ? 1 : Pos + 1];
}

void blockT::Clear()
{
    Samples.clear();
    T = 0;
    N = 0;
    Pos = 0;
}

void blockT::Create(double Delay, double Initial)
{
    Clear();
    Init(Delay, Initial);
}

void blockT::Assign(const blockT &Src)
{
    T = Src.T;
    N = Src.N;
    Pos = Src.Pos;
    // Only entries 0..N are copied; with N below 2, Samples is left as it was.
    if (N > 1)
        Samples.assign(Src.Samples.begin(), Src.Samples.begin() + N + 1);
}

void blockWave::Init(double NewAmp, double NewAux)
{
    Amp = NewAmp;
    Aux = NewAux;
    Generator.seed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
}

double blockWave::Next()
{
    // 53 random bits: uniform in [0, 1), never 1.
    const double r = static_cast<double>(Generator() >> 11) * 0x1.0p-53;
    // Example: r=0.75 and Amp=10 give 1.
    return (2 * r - 1) * Amp / 5;
}
