#include "uACSSim.h"

#include "uACSBlocks.h"

#include <algorithm>
#include <cmath>

namespace {

// What the two simulations share: the plant with its delay, and the two sets
// of sample tables filled as the loop reaches their times.
struct TLoop {
    int32_t N = 0;  // samples of the first set: entries 0..N
    double P = 0;   // its spacing
    double P2 = 0;  // spacing of the second set
    blockN Plant;
    blockT Delay;
    double y = 0;
    double t1 = 0, t2 = 0;
    int32_t k1 = 0, k2 = 0;
    TablPK *Y1, *E1, *U1, *Y2, *E2, *U2;

    TLoop(TablPK &Y1_, TablPK &E1_, TablPK &U1_, TablPK &Y2_, TablPK &E2_, TablPK &U2_)
        : Y1(&Y1_), E1(&E1_), U1(&U1_), Y2(&Y2_), E2(&E2_), U2(&U2_)
    {
    }
    // Sets dt and the blocks from ASRData; false, with empty tables, when the
    // set-up gives no time grid.
    bool Prepare();
    double StepPlant(double u) { return y = Delay.Step(Plant.Step(u)); }
    void Record(double t, double e, double u);
};

bool TLoop::Prepare()
{
    for (TablPK *Tab : {Y1, E1, U1, Y2, E2, U2})
        *Tab = TablPK{};
    const TASRdata &D = ASRData;
    // A set-up from a file is not trusted: at most 200 points, ten orders,
    // and a time grid of finite, positive steps.
    N = std::min(D.Points, MaxPoints);
    P = D.Period;
    if (N <= 0 || !(P > 0) || !std::isfinite(P) || !std::isfinite(D.StartTime) || !std::isfinite(D.Plant.Delay))
        return false;
    const double Step = (N * P + D.StartTime) / 10000;
    if (!(Step > 0) || !std::isfinite(Step))
        return false;
    dt = Step;

    Plant.Reset();
    Plant.Gain = D.Plant.Gain;
    for (int i = 0; i <= std::min<int>(D.Plant.NumOrder, MaxOrder); ++i)
        Plant.Num[i] = D.Plant.Num[i];
    for (int i = 0; i <= std::min<int>(D.Plant.DenOrder, MaxOrder); ++i)
        Plant.Den[i] = D.Plant.Den[i];
    Plant.Y.fill(D.InitState[0]);
    Plant.Init();
    Delay.Init(D.Plant.Delay, D.InitState[0]);

    Y1->Count = E1->Count = U1->Count = N;
    Y2->Count = E2->Count = U2->Count = MaxPoints;
    y = D.InitState[0];
    t1 = t2 = D.StartTime;
    P2 = N * P / MaxPoints;
    return true;
}

void TLoop::Record(double t, double e, double u)
{
    // The sample times go on even past the tables' ends, which a late start
    // time can reach: the digital controller keeps its pace from them.
    if (t >= t1) {
        if (k1 <= N) {
            Y1->Y[k1] = y, E1->Y[k1] = e, U1->Y[k1] = u;
            Y1->T[k1] = E1->T[k1] = U1->T[k1] = t1;
        }
        ++k1;
        t1 += P;
    }
    if (t >= t2) {
        if (k2 <= MaxPoints) {
            Y2->Y[k2] = y, E2->Y[k2] = e, U2->Y[k2] = u;
            Y2->T[k2] = E2->T[k2] = U2->T[k2] = t2;
        }
        ++k2;
        t2 += P2;
    }
}

} // namespace

void SimulateLoop(TablPK &Y1, TablPK &E1, TablPK &U1, TablPK &Y2, TablPK &E2, TablPK &U2)
{
    TLoop L(Y1, E1, U1, Y2, E2, U2);
    if (!L.Prepare())
        return;
    const TASRdata &D = ASRData;
    block2 Controller;
    const double Kd = D.ControllerKind == 1 ? 0 : D.DerivGain;
    Controller.Init(1, 0, 1, 0, D.IntegralGain, D.PropGain, Kd, 0, 0, 0, 0);
    for (int i = 0; i < SimulationSteps; ++i) {
        const double e = D.SetPoint - L.y;
        const double u = Controller.Step(e);
        L.StepPlant(u);
        L.Record(i * dt, e, u);
    }
}

void SimulateRelay(TablPK &Y1, TablPK &E1, TablPK &U1, TablPK &Y2, TablPK &E2, TablPK &U2)
{
    TLoop L(Y1, E1, U1, Y2, E2, U2);
    if (!L.Prepare())
        return;
    const TASRdata &D = ASRData;
    double u = D.ControllerKind == 3 ? D.OutHigh : 0;
    double e1 = 0, e2 = 0;
    for (int i = 0; i < SimulationSteps; ++i) {
        const double t = i * dt;
        const double e = D.SetPoint - L.y;
        switch (D.ControllerKind) {
        case 3:
            if (e < D.SwitchLow)
                u = D.OutLow;
            else if (e > D.SwitchHigh)
                u = D.OutHigh;
            break;
        case 4:
            if (e < D.SwitchLow)
                u = D.OutLow;
            else if (e > D.SwitchHigh)
                u = D.OutHigh;
            else if (e > D.DeadLow && e < D.DeadHigh)
                u = 0;
            break;
        case 5:
            // A sampled controller: it acts, and remembers its errors, only
            // at its own sample instants.
            if (t >= L.t1) {
                u += D.Q0 * e + D.Q1 * e1 + D.Q2 * e2;
                e2 = e1;
                e1 = e;
            }
            break;
        default:
            u = 0;
            break;
        }
        L.StepPlant(u);
        L.Record(t, e, u);
    }
}

namespace {

// The response is held to 1e-4 of its size (its largest sample, or its
// final value), the last decimal its text shows.
constexpr double ResponseAccuracy = 1e-4;
// ResidueSumError is of first order: the true error came to 0.99 of it at
// most on some thousand responses of close lags checked against 50-digit
// references. Half the accuracy leaves room for the higher orders and the
// rounding of exp, sin and cos that it leaves out.
constexpr double EstimateShare = 0.5;
// Whether the sum of the single poles' terms is the response. At a repeated
// pole it lacks the powers of t that belong there; poles split a little
// apart, or close poles that are distinct, have residues far larger than
// the response and known only as well as the poles, so the estimate of the
// sum's error decides.
bool TermsGiveTheResponse(const PFComplexVector &Poles, const PFComplexVector &Res, uint8_t Count,
                          const PFByteVector &Repeated, const TransferFunction &R, const TablPK &Table)
{
    for (int j = 1; j <= Count; ++j)
        if (Repeated[j] || (Res[j].Re == InfinityMarker.Re && Res[j].Im == InfinityMarker.Im))
            return false;
    // A sample that is no number, or a size or estimate that is not finite,
    // would pass any comparison with the accuracy, or fail none.
    for (int k = 1; k <= Table.Count; ++k)
        if (!std::isfinite(Table.T[k]) || !std::isfinite(Table.Y[k]))
            return false;
    double Size = 0;
    for (int k = 1; k <= Table.Count; ++k)
        Size = std::max(Size, std::fabs(Table.Y[k]));
    for (int j = 1; j <= Count; ++j)
        if (Poles[j].Re == 0 && Poles[j].Im == 0)
            Size = std::max(Size, std::fabs(Res[j].Re));
    const double Error = ResidueSumError(Poles, Res, Count, R);
    return std::isfinite(Size) && std::isfinite(Error) && Error <= EstimateShare * ResponseAccuracy * Size;
}

} // namespace

bool BuildResponseTF(double X, const PFVector &Init, bool WithInit, TransferFunction &R, const TransferFunction &TF)
{
    R = TransferFunction{};
    const int DenOrder = std::min<int>(TF.DenOrder, MaxOrder);
    const int NumOrder = std::min<int>(TF.NumOrder, MaxOrder);
    // Multiplying by s raises the order: a plant of order 10 has no room.
    if (DenOrder >= MaxOrder)
        return false;
    R.Gain = 1;
    R.Delay = TF.Delay;
    R.DenOrder = static_cast<uint8_t>(DenOrder + 1);
    for (int i = 0; i <= DenOrder; ++i)
        R.Den[i + 1] = TF.Den[i];
    PFVector Num{};
    for (int i = 0; i <= NumOrder; ++i)
        Num[i] = TF.Num[i];
    if (!WithInit) {
        R.NumOrder = static_cast<uint8_t>(NumOrder);
        for (int i = 0; i <= NumOrder; ++i)
            R.Num[i] = X * TF.Gain * Num[i];
        return true;
    }
    // Y(s) = (K*Num(s)*X/s + I(s))/Den(s) with I(s) the sum over u of
    // Den[u]*s^(u-1-k)*y^(k)(0), k < u; over s*Den(s), the initial state
    // enters the powers s^1 .. s^DenOrder of the numerator, never s^0.
    R.NumOrder = static_cast<uint8_t>(DenOrder);
    for (int i = 0; i <= DenOrder; ++i) {
        double V = X * TF.Gain * Num[i];
        if (i > 0)
            for (int u = i; u <= DenOrder; ++u)
                V += TF.Den[u] * Init[u - i];
        R.Num[i] = V;
    }
    return true;
}

bool StepResponse(double X, double T0, double Step, bool WithInit, uint8_t Points, const PFVector &Init,
                  const TransferFunction &TF, TablPK &Table, std::string &Text)
{
    Table = TablPK{};
    Text = "y(t) =";
    // Every sample time and value would be no number.
    if (!std::isfinite(X) || !std::isfinite(T0) || !std::isfinite(Step) || !std::isfinite(TF.Delay))
        return false;
    TransferFunction R;
    if (!BuildResponseTF(X, Init, WithInit, R, TF))
        return false;
    PFComplexVector Poles{}, Res{};
    PFByteVector IsComplex{}, Repeated{}, Mark{};
    uint8_t Count = 0;
    if (!Residues(Poles, Res, Count, IsComplex, Repeated, Mark, R))
        return false;
    ResponseTable(Poles, Res, Count, IsComplex, Repeated, Mark, TF.Delay, T0, Step, Points, Table);
    if (!TermsGiveTheResponse(Poles, Res, Count, Repeated, R, Table)) {
        Table = TablPK{};
        return false;
    }
    ResponseText(Text, Poles, Res, Count, IsComplex, Repeated, TF.Delay, Mark);
    return true;
}
