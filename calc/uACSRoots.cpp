#include "uACSRoots.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double RootTolerance = 6e-9; // |P|^2 at an accepted root
constexpr double ShrinkWidth = 1e-8;
constexpr int MaxShrinkSteps = 5000;
// The search descends into one corner after another; past this depth it has
// only crept along an edge and would go on for ever.
constexpr int MaxSearchDepth = 200;

struct TRect {
    double X1, X2, Y1, Y2;
    bool operator==(const TRect &) const = default;
};

double Residual(const TRootSearch &S, double X, double Y)
{
    complex P;
    CPolyAt(P, S.Coeffs, S.Degree, complex{X, Y});
    return P.Re * P.Re + P.Im * P.Im;
}

// Cuts off, again and again, the corner whose inner point has the largest
// residual, and gives the middle of what is left.
complex ShrinkToMinimum(const TRootSearch &S, const TRect &R)
{
    double a = R.X1, b = R.X2, c = R.Y1, d = R.Y2;
    for (int Step = 0; Step < MaxShrinkSteps; ++Step) {
        const double xA = 0.6 * a + 0.4 * b, xB = 0.4 * a + 0.6 * b;
        const double yA = 0.6 * c + 0.4 * d, yB = 0.4 * c + 0.6 * d;
        const double F[4] = {Residual(S, xB, yB), Residual(S, xA, yB), Residual(S, xA, yA), Residual(S, xB, yA)};
        int Worst = 0;
        for (int k = 1; k < 4; ++k)
            if (F[k] > F[Worst])
                Worst = k;
        const TRect Before{a, b, c, d};
        switch (Worst) {
        case 0: b = xB, d = yB; break;
        case 1: a = xA, d = yB; break;
        case 2: a = xA, c = yA; break;
        default: b = xB, c = yA; break;
        }
        if ((b - a) / 2 <= ShrinkWidth || TRect{a, b, c, d} == Before)
            break;
    }
    return complex{(a + b) / 2, (c + d) / 2};
}

// The middle of what the shrinking leaves of R, stored as the found point when
// it is a root.
complex TryRectangle(TRootSearch &S, const TRect &R)
{
    const complex M = ShrinkToMinimum(S, R);
    if (Residual(S, M.Re, M.Im) < RootTolerance) {
        S.Re = M.Re;
        S.Im = M.Im;
        S.Found = true;
        S.HasPoint = true;
    }
    return M;
}

// Searches R and, while nothing is found, the quarter of R beyond the point
// it shrank to, the other three quarters waiting. Once a point is found, every
// waiting quarter, the deepest first, is shrunk once more and may replace it.
void RectangleSearch(TRootSearch &S, const TRect &Start)
{
    std::vector<std::array<TRect, 3>> Waiting;
    TRect R = Start;
    for (int Depth = 0;; ++Depth) {
        const complex M = TryRectangle(S, R);
        if (S.Found)
            break;
        const TRect Next{M.Re, R.X2, M.Im, R.Y2};
        if (Depth >= MaxSearchDepth || Next == R)
            return;
        Waiting.push_back({TRect{R.X1, M.Re, M.Im, R.Y2}, TRect{R.X1, M.Re, R.Y1, M.Im},
                           TRect{M.Re, R.X2, R.Y1, M.Im}});
        R = Next;
    }
    for (auto Level = Waiting.rbegin(); Level != Waiting.rend(); ++Level)
        for (const TRect &Q : *Level)
            TryRectangle(S, Q);
}

void AddRoot(PFComplexVector &Roots, uint8_t &Count, double Re, double Im)
{
    if (Count < MaxOrder)
        Roots[++Count] = complex{Re, Im};
}

// Divides the polynomial of the search by its found root (and its conjugate).
void DeflateByFound(TRootSearch &S)
{
    PFVector Divisor{};
    uint8_t DivDeg;
    if (std::fabs(S.Im) <= 1e-8) {
        Divisor[0] = -S.Re;
        Divisor[1] = 1;
        DivDeg = 1;
    } else {
        Divisor[0] = S.Re * S.Re + S.Im * S.Im;
        Divisor[1] = -2 * S.Re;
        Divisor[2] = 1;
        DivDeg = 2;
    }
    PFVector Q;
    uint8_t DegQ;
    PolyDiv(S.Coeffs, S.Degree, Divisor, DivDeg, Q, DegQ);
    S.Coeffs = Q;
    S.Degree = DegQ;
}

} // namespace

void PolyRoots(const PFVector &Coeffs, uint8_t Degree, PFComplexVector &Roots, uint8_t &Count)
{
    Count = 0;
    TRootSearch S;
    int n = std::min<int>(Degree, MaxOrder);

    int Zeros = 0;
    while (Zeros < n && std::fabs(Coeffs[Zeros]) < 1e-8)
        ++Zeros;
    for (int j = 0; j < Zeros; ++j)
        AddRoot(Roots, Count, 0, 0);
    n -= Zeros;
    for (int i = 0; i <= n; ++i)
        S.Coeffs[i] = Coeffs[i + Zeros];
    S.Degree = static_cast<uint8_t>(n);

    double M = 0;
    bool Searchable = true; // a number in every coefficient, and room for the rectangle
    for (int i = 0; i <= n; ++i) {
        M = std::max(M, std::fabs(S.Coeffs[i]));
        Searchable = Searchable && std::isfinite(S.Coeffs[i]);
    }
    const double Half = 2 * M + 1e-7;
    const TRect Area{-Half, Half, 0, Half};
    Searchable = Searchable && std::isfinite(Half);

    for (;;) {
        const double *C = S.Coeffs.data();
        if (S.Degree == 1)
            AddRoot(Roots, Count, -C[0] / C[1], 0);
        if (S.Degree == 2) {
            const double D = C[1] * C[1] - 4 * C[0] * C[2];
            const double E = 2 * C[2];
            if (D > 0) {
                AddRoot(Roots, Count, (std::sqrt(D) - C[1]) / E, 0);
                AddRoot(Roots, Count, (-C[1] - std::sqrt(D)) / E, 0);
            } else {
                AddRoot(Roots, Count, -C[1] / E, std::sqrt(-D) / E);
                AddRoot(Roots, Count, -C[1] / E, -std::sqrt(-D) / E);
            }
        }
        if (S.Degree < 3 || !Searchable)
            return;
        S.Found = false;
        RectangleSearch(S, Area);
        if (!S.HasPoint || !(Residual(S, S.Re, S.Im) < RootTolerance) || Count >= MaxOrder)
            return;
        AddRoot(Roots, Count, S.Re, S.Im);
        if (Count >= MaxOrder)
            return;
        if (std::fabs(S.Im) > 1e-8)
            AddRoot(Roots, Count, S.Re, -S.Im);
        DeflateByFound(S);
    }
}

namespace {

// Gain*Num(p)/Den'(p); Num is read as 0 above its order.
complex ResidueAt(const complex &P, const TransferFunction &TF)
{
    const int DenOrder = std::min<int>(TF.DenOrder, MaxOrder);
    const int NumOrder = std::min<int>(TF.NumOrder, MaxOrder);
    PFVector Num{};
    for (int i = 0; i <= NumOrder; ++i)
        Num[i] = TF.Num[i];
    PFVector Slope{};
    for (int i = 0; i < DenOrder; ++i)
        Slope[i] = (i + 1) * TF.Den[i + 1];
    complex N, D, R;
    CPolyAt(N, Num, static_cast<uint8_t>(DenOrder), P);
    CScale(N, TF.Gain);
    CPolyAt(D, Slope, static_cast<uint8_t>(std::max(DenOrder - 1, 0)), P);
    CDiv(R, N, D);
    return R;
}

} // namespace

void Residues(PFComplexVector &Poles, PFComplexVector &Res, uint8_t &Count, PFByteVector &IsComplex,
              PFByteVector &Repeated, PFByteVector &Mark, const TransferFunction &TF)
{
    PolyRoots(TF.Den, TF.DenOrder, Poles, Count);
    if (Count == 0)
        return;
    for (int j = 1; j < PFSize; ++j) {
        Res[j] = complex{};
        IsComplex[j] = Repeated[j] = Mark[j] = 0;
    }
    for (int j = 1; j <= Count; ++j) {
        const complex P = Poles[j];
        if (std::fabs(P.Im) <= 1e-8) {
            if (Repeated[j])
                continue;
            uint8_t Next = 2;
            for (int k = j + 1; k <= Count; ++k)
                if (CEqual(P, Poles[k])) {
                    Repeated[j] = Repeated[k] = 1;
                    Mark[j] = 1;
                    Mark[k] = Next++;
                    Res[j] = ResidueAt(P, TF);
                    Res[k] = ResidueAt(Poles[k], TF);
                }
            if (!Repeated[j])
                Res[j] = ResidueAt(P, TF);
            continue;
        }
        IsComplex[j] = 1;
        if (Mark[j])
            continue;
        Mark[j] = 1;
        Res[j] = ResidueAt(P, TF);
        for (int k = j + 1; k <= Count; ++k)
            if (CEqual(Poles[k], complex{P.Re, -P.Im})) {
                Mark[k] = 2;
                Res[k] = complex{Res[j].Re, -Res[j].Im};
            }
    }
}

void ResponseTable(const PFComplexVector &Poles, const PFComplexVector &Res, uint8_t Count,
                   const PFByteVector &IsComplex, const PFByteVector &Repeated, const PFByteVector &Mark,
                   double Tau, double T0, double Step, int32_t Points, TablPK &Table)
{
    const int Poles1 = std::min<int>(Count, MaxOrder);
    Table.Count = std::clamp(Points, 0, MaxPoints);
    double t = T0;
    for (int k = 1; k <= Table.Count; ++k) {
        double y = 0;
        if (t >= Tau) {
            const double u = t - Tau;
            for (int j = 1; j <= Poles1; ++j) {
                const complex &p = Poles[j], &r = Res[j];
                if (!IsComplex[j] && !Repeated[j])
                    y += std::exp(u * p.Re) * r.Re;
                else if (IsComplex[j] && Mark[j] == 1)
                    y += 2 * std::exp(u * p.Re) * (r.Re * std::cos(u * p.Im) - r.Im * std::sin(u * p.Im));
            }
        }
        Table.T[k] = t;
        Table.Y[k] = y;
        t += Step;
    }
}

void ResponseText(std::string &Text, const PFComplexVector &Poles, const PFComplexVector &Res, uint8_t Count,
                  const PFByteVector &IsComplex, const PFByteVector &Repeated, double Tau, const PFByteVector &Mark)
{
    auto F = [](double X) { return FixedText(X, 4, 8); };
    // A whole delay reads "(t-   2)"; a fractional one keeps its decimals.
    std::string T = "t";
    if (!(Tau < 1e-8))
        T = "(t-" + FixedText(Tau, Tau == std::floor(Tau) ? 0 : 4, 4) + ")";

    Text = "y(t) =";
    const int Poles1 = std::min<int>(Count, MaxOrder);
    for (int j = 1; j <= Poles1; ++j) {
        const complex &p = Poles[j], &r = Res[j];
        if (!IsComplex[j] && !Repeated[j]) {
            if (j != 1 && r.Re > 0)
                Text += " +";
            Text += " " + F(r.Re);
            if (std::fabs(p.Re) >= 1e-8)
                Text += "*exp(" + F(p.Re) + "*" + T + ")";
        } else if (IsComplex[j] && Mark[j] == 1) {
            if (j != 1)
                Text += " +";
            if (std::fabs(p.Re) < 1e-8)
                Text += " 2*(";
            else
                Text += " 2*exp(" + F(p.Re) + "*" + T + ")*(";
            Text += F(r.Re) + "*cos(" + F(p.Im) + "*" + T + ") " + (r.Im >= 0 ? "-" : "+") + " " +
                    F(std::fabs(r.Im)) + "*sin(" + F(p.Im) + "*" + T + "))";
        }
    }
}
