#include "uACSRoots.h"

#include "uACSDoubleDouble.h"
#include "uACSRootAccuracy.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <complex>
#include <vector>

namespace {

// |P|^2 at an accepted root, for P with leading coefficient 1 and terms of
// size 1 or more (see IsRoot).
constexpr double RootTolerance = 6e-9;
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

// The sum of the magnitudes of the terms of C (degree n) at a point of
// magnitude A: the scale of the rounding error in C's value there.
double TermSize(const PFVector &C, int n, double A)
{
    double Size = 0;
    for (int i = n; i >= 0; --i)
        Size = Size * A + std::fabs(C[i]);
    return Size;
}

// The search's polynomial has leading coefficient 1, so the tolerance does not
// depend on how the coefficients were scaled. Where the terms of P are small
// (small roots), |P| is measured against them: else every point near such
// roots would pass. A point near a group of close roots can still pass: the
// search's roots are checked as a set afterwards (see AsAccurateAsAllowed).
bool IsRoot(const TRootSearch &S, double X, double Y)
{
    const double Size = std::min(1.0, TermSize(S.Coeffs, S.Degree, std::hypot(X, Y)));
    return Residual(S, X, Y) < RootTolerance * Size * Size;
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
    if (IsRoot(S, M.Re, M.Im)) {
        S.Re = M.Re;
        S.Im = M.Im;
        S.Found = true;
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

// Whether the found point z = x + jy lies a little off the axis at a single
// real root: the real point is as much a root, and P is of first order
// between them (P(z) is P(x) + jy P'(x) but for a small remainder). Dividing
// by a pair there would spoil every root still to come. Near a repeated real
// root, where P is of higher order, the pair stays as found.
bool MetOffTheAxis(const TRootSearch &S)
{
    const double x = S.Re, y = S.Im;
    if (std::fabs(y) <= 1e-8 || Residual(S, x, 0) > Residual(S, x, y))
        return false;
    complex Pz, Px;
    CPolyAt(Pz, S.Coeffs, S.Degree, complex{x, y});
    CPolyAt(Px, S.Coeffs, S.Degree, complex{x, 0});
    double Slope = 0;
    for (int i = S.Degree; i >= 1; --i)
        Slope = Slope * x + i * S.Coeffs[i];
    const double Rest = std::hypot(Pz.Re - Px.Re, Pz.Im - Px.Im - y * Slope);
    const double Value = std::hypot(Pz.Re, Pz.Im);
    // Values at the level of rounding error say nothing either way.
    return Rest < 0.1 * Value && Value > 1e-12 * TermSize(S.Coeffs, S.Degree, std::hypot(x, y));
}

// The roots of the search's polynomial that the rectangle search and the
// formulas of degrees 1 and 2 find, the polynomial divided by each.
void SearchRoots(TRootSearch &S, PFComplexVector &Roots, uint8_t &Count)
{
    double M = 0;
    for (int i = 0; i <= S.Degree; ++i)
        M = std::max(M, std::fabs(S.Coeffs[i]));
    const double Half = 2 * M + 1e-7;
    const TRect Area{-Half, Half, 0, Half};
    const bool Searchable = std::isfinite(Half); // room for the rectangle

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
        if (!S.Found || Count >= MaxOrder)
            return;
        if (MetOffTheAxis(S))
            S.Im = 0;
        AddRoot(Roots, Count, S.Re, S.Im);
        if (Count >= MaxOrder)
            return;
        if (std::fabs(S.Im) > 1e-8)
            AddRoot(Roots, Count, S.Re, -S.Im);
        DeflateByFound(S);
    }
}

using Cx = std::complex<double>;

std::vector<Cx> RootList(const PFComplexVector &Roots, int From, int To);

// P(Z) and P'(Z) by Horner's scheme.
struct TValue {
    Cx P, Slope;
};

TValue ValueAt(const PFVector &C, int n, Cx Z)
{
    TValue V{C[n], 0};
    for (int i = n - 1; i >= 0; --i) {
        V.Slope = V.Slope * Z + V.P;
        V.P = V.P * Z + C[i];
    }
    return V;
}

constexpr int MaxRounds = 500;
constexpr int MaxPolishRounds = 30;

// The roots of C (degree n) beside the Known ones, by Aberth's simultaneous
// iteration on C itself: each approximation takes a Newton step on C divided
// by every other approximation and known root, so that none settles on a root
// another one holds. Each approximation stops once C is zero there within
// its rounding error. False when they do not all settle.
bool AberthRoots(const PFVector &C, int n, const std::vector<Cx> &Known, double Radius, std::vector<Cx> &Z)
{
    const int m = n - static_cast<int>(Known.size());
    Z.resize(m);
    // Off the axis and off any symmetry, so that pairs can form.
    for (int k = 0; k < m; ++k)
        Z[k] = std::polar(Radius, 2 * PiValue * (k + 0.25) / m + 0.4);
    const double RoundOff = 8 * n * DBL_EPSILON;
    std::vector<bool> Settled(m, false);
    for (int Round = 0; Round < MaxRounds; ++Round) {
        bool All = true;
        for (int k = 0; k < m; ++k) {
            if (Settled[k])
                continue;
            const TValue V = ValueAt(C, n, Z[k]);
            const double Size = TermSize(C, n, std::abs(Z[k]));
            // Past the range of doubles nothing settles: inf <= inf says nothing.
            if (!std::isfinite(Size) || !std::isfinite(std::abs(V.P)) || !std::isfinite(std::abs(V.Slope)))
                return false;
            if (std::abs(V.P) <= RoundOff * Size) {
                Settled[k] = true;
                continue;
            }
            All = false;
            const Cx Newton = V.P / V.Slope;
            Cx Repel = 0;
            for (int j = 0; j < m; ++j)
                if (j != k)
                    Repel += 1.0 / (Z[k] - Z[j]);
            for (const Cx &K : Known)
                Repel += 1.0 / (Z[k] - K);
            Z[k] -= Newton / (1.0 - Newton * Repel);
        }
        if (All)
            return std::all_of(Z.begin(), Z.end(), [](Cx V) { return std::isfinite(std::abs(V)); });
    }
    return false;
}

// Aberth's corrections, all approximations at once, until none moves by more
// than Settled of its size: each takes Newton's step NewtonStep(Z, k) (0
// leaves it where it is) divided by one less that step times its repulsion
// from the others. False when a correction would leave the range of doubles:
// the round that met it is not taken.
template <class TNewtonStep>
bool AberthCorrections(std::vector<Cx> &Z, int Rounds, double Settled, TNewtonStep NewtonStep)
{
    for (int Round = 0; Round < Rounds; ++Round) {
        std::vector<Cx> Step(Z.size());
        bool Moved = false;
        for (std::size_t k = 0; k < Z.size(); ++k) {
            const Cx Newton = NewtonStep(Z, k);
            if (Newton == 0.0)
                continue;
            Cx Repel = 0;
            for (std::size_t j = 0; j < Z.size(); ++j)
                if (j != k && Z[j] != Z[k])
                    Repel += 1.0 / (Z[k] - Z[j]);
            Step[k] = Newton / (1.0 - Newton * Repel);
            if (!std::isfinite(std::abs(Step[k])))
                return false;
            Moved = Moved || std::abs(Step[k]) > Settled * std::abs(Z[k]);
        }
        for (std::size_t k = 0; k < Z.size(); ++k)
            Z[k] -= Step[k];
        if (!Moved)
            break;
    }
    return true;
}

// Aberth's corrections on C until no root moves by more than rounding: the
// search stops within 1e-8 and Aberth's iteration once |C| is within some
// rounding errors, and a root a few per cent from others is known far better
// than that. A plain Newton step at each would let two approximations in a
// group of close roots settle on the same one; the others' repulsion keeps
// them apart. Nothing holds pairs together here: two close real roots may
// have been met as a pair.
void Refine(const PFVector &C, int n, std::vector<Cx> &Z)
{
    AberthCorrections(Z, MaxPolishRounds, 4 * DBL_EPSILON, [&](const std::vector<Cx> &At, std::size_t k) {
        const TValue V = ValueAt(C, n, At[k]);
        return V.P == 0.0 || V.Slope == 0.0 ? Cx{} : V.P / V.Slope;
    });
}

// Refines Roots[From..To] in place, in their order: a pair stays exact
// conjugates, and any other root is real (the search keeps up to 1e-8 of an
// imaginary part a real root is met with).
void PolishRoots(const PFVector &C, int n, PFComplexVector &Roots, int From, int To)
{
    std::vector<Cx> Z = RootList(Roots, From, To);
    Refine(C, n, Z);
    for (int j = From; j <= To; ++j) {
        const Cx &z = Z[j - From];
        if (Roots[j].Im != 0 && j < To && Roots[j + 1].Re == Roots[j].Re && Roots[j + 1].Im == -Roots[j].Im) {
            const Cx Mean = (z + std::conj(Z[j + 1 - From])) / 2.0;
            Roots[j] = complex{Mean.real(), std::fabs(Mean.imag())};
            Roots[j + 1] = complex{Mean.real(), -std::fabs(Mean.imag())};
            ++j;
        } else
            Roots[j] = complex{z.real(), 0};
    }
}

// The geometric mean magnitude of the roots of the search's polynomial, where
// simultaneous iteration starts.
double MeanRootSize(const TRootSearch &S)
{
    const double Size = std::pow(std::fabs(S.Coeffs[0]), 1.0 / std::max<int>(S.Degree, 1));
    return Size > 0 && std::isfinite(Size) ? Size : 1;
}

std::vector<Cx> RootList(const PFComplexVector &Roots, int From, int To)
{
    std::vector<Cx> R;
    for (int j = From; j <= To; ++j)
        R.emplace_back(Roots[j].Re, Roots[j].Im);
    return R;
}

// Aberth's approximations keep no symmetry of their own: each takes the one
// nearest its mirror image as its conjugate, both getting their mean, and one
// that is itself nearest its mirror image is real.
void AddRealOrPairs(const std::vector<Cx> &Z, PFComplexVector &Roots, uint8_t &Count)
{
    std::vector<bool> Used(Z.size(), false);
    for (std::size_t k = 0; k < Z.size(); ++k) {
        if (Used[k])
            continue;
        Used[k] = true;
        std::size_t Mate = k;
        double Nearest = 2 * std::fabs(Z[k].imag());
        for (std::size_t j = k + 1; j < Z.size(); ++j)
            if (!Used[j] && std::abs(Z[j] - std::conj(Z[k])) < Nearest) {
                Nearest = std::abs(Z[j] - std::conj(Z[k]));
                Mate = j;
            }
        if (Mate == k) {
            AddRoot(Roots, Count, Z[k].real(), 0);
            continue;
        }
        Used[Mate] = true;
        const Cx Mean = (Z[k] + std::conj(Z[Mate])) / 2.0;
        AddRoot(Roots, Count, Mean.real(), std::fabs(Mean.imag()));
        AddRoot(Roots, Count, Mean.real(), -std::fabs(Mean.imag()));
    }
}

// The number of zero roots of C (degree n, leading coefficient 1): the lowest
// coefficients that are practically zero, each below 1e-8 and below 1e-8 of
// the next coefficient that is not zero. Beside 1 alone, the small
// coefficients of a polynomial whose roots are all small would pass too.
int ZeroRoots(const PFVector &C, int n)
{
    int Zeros = 0;
    while (Zeros < n) {
        int Next = Zeros + 1;
        while (C[Next] == 0)
            ++Next;
        if (!(std::fabs(C[Zeros]) < 1e-8 * std::min(1.0, std::fabs(C[Next]))))
            break;
        ++Zeros;
    }
    return Zeros;
}

} // namespace

bool PolyRoots(const PFVector &Coeffs, uint8_t Degree, PFComplexVector &Roots, uint8_t &Count)
{
    Count = 0;
    int n = std::min<int>(Degree, MaxOrder);
    // Zero coefficients above the true degree stand for no root.
    while (n > 0 && Coeffs[n] == 0)
        --n;
    for (int i = 0; i <= n; ++i)
        if (!std::isfinite(Coeffs[i]))
            return false;
    if (Coeffs[n] == 0)
        return false; // every number is a root of 0
    // Roots do not depend on the scale of the coefficients: everything below
    // works on the polynomial with leading coefficient 1.
    const double Lead = Coeffs[n];
    PFVector C{};
    for (int i = 0; i <= n; ++i)
        C[i] = Coeffs[i] / Lead;
    // The roots are gathered here and handed out only once they are all there
    // and checked: no partial or wrong set leaves this routine.
    PFComplexVector Found{};
    uint8_t N = 0;
    const int Zeros = ZeroRoots(C, n);
    for (int j = 0; j < Zeros; ++j)
        AddRoot(Found, N, 0, 0);

    TRootSearch S;
    S.Degree = static_cast<uint8_t>(n - Zeros);
    for (int i = 0; i <= S.Degree; ++i)
        S.Coeffs[i] = C[i + Zeros];
    const TRootSearch Whole = S;
    SearchRoots(S, Found, N);
    if (N < n) {
        // The search has left roots out: the others come from the polynomial
        // itself, not from what the search's divisions left of it, starting
        // at the size of the roots the search left.
        std::vector<Cx> Rest;
        if (AberthRoots(Whole.Coeffs, Whole.Degree, RootList(Found, Zeros + 1, N), MeanRootSize(S), Rest))
            AddRealOrPairs(Rest, Found, N);
    }
    PolishRoots(Whole.Coeffs, Whole.Degree, Found, Zeros + 1, N);
    if (!AsAccurateAsAllowed(Whole.Coeffs, Whole.Degree, RootList(Found, Zeros + 1, N), SearchGroupSlack)) {
        // A root the search took twice, or a point near a root that is no
        // root, spoils what follows it: none of the search's roots is kept,
        // and every root comes from the polynomial itself.
        N = static_cast<uint8_t>(Zeros);
        std::vector<Cx> All;
        if (!AberthRoots(Whole.Coeffs, Whole.Degree, {}, MeanRootSize(Whole), All))
            return false;
        Refine(Whole.Coeffs, Whole.Degree, All);
        AddRealOrPairs(All, Found, N);
        if (!AsAccurateAsAllowed(Whole.Coeffs, Whole.Degree, RootList(Found, Zeros + 1, N), GroupSlack))
            return false;
    }
    for (int j = 1; j <= N; ++j)
        Roots[j] = Found[j];
    Count = N;
    return true;
}

namespace {

// How far at most Z is from the nearest root of C (degree n): C'/C is the
// sum of 1/(Z - root) over the roots, so some root lies within n |C/C'|.
double RootDistanceBound(const PFVector &C, int n, Cx Z)
{
    const TValue2 V = ValueAt2(C, n, Z);
    if (V.P == 0.0)
        return 0;
    const double Bound = n * (std::abs(V.P) / std::abs(V.Slope));
    return std::isnan(Bound) ? INFINITY : Bound;
}

// Whether pole j and the next are a pair, j the one above the axis.
bool OpensAPair(const PFComplexVector &Poles, int j, int Count)
{
    return Poles[j].Im > 0 && j < Count && Poles[j + 1].Re == Poles[j].Re && Poles[j + 1].Im == -Poles[j].Im;
}

// Among close poles the others' repulsion can throw one far from every root:
// such a pole, and its mate, keep in Z (the refined poles) what the search
// gave them.
void KeepWhatRefiningThrowsAway(const PFVector &C, int n, const PFComplexVector &Poles, uint8_t Count,
                                std::vector<Cx> &Z)
{
    for (int j = 1; j <= Count; ++j) {
        const int Last = OpensAPair(Poles, j, Count) ? j + 1 : j;
        for (int k = j; k <= Last; ++k)
            if (!(RootDistanceBound(C, n, Z[k - 1]) <= RootDistanceBound(C, n, Cx(Poles[k].Re, Poles[k].Im))))
                for (int i = j; i <= Last; ++i)
                    Z[i - 1] = Cx(Poles[i].Re, Poles[i].Im);
        j = Last;
    }
}

// The poles brought to the accuracy of doubles by Aberth's corrections on the
// denominator C (degree n) as given, all taken at once so that
// pairs stay pairs: the 1e-8 to which the rectangle search finds a pole is
// no accuracy for residues. Poles within 1e-8 of the axis stay real; a
// correction that leaves the range of doubles leaves the poles as found.
void RefinePoles(const PFVector &C, int n, PFComplexVector &Poles, uint8_t Count)
{
    std::vector<Cx> Z = RootList(Poles, 1, Count);
    const bool InRange = AberthCorrections(Z, 20, 2 * DBL_EPSILON, [&](const std::vector<Cx> &At, std::size_t k) {
        // A pole given twice is a repeated one, which Newton's step from
        // between its true roots would throw far away.
        const TValue2 V = ValueAt2(C, n, At[k]);
        return V.P == 0.0 || std::count(At.begin(), At.end(), At[k]) > 1 ? Cx{} : V.P / V.Slope;
    });
    if (!InRange)
        return;
    KeepWhatRefiningThrowsAway(C, n, Poles, Count, Z);
    for (int j = 1; j <= Count; ++j) {
        const Cx &z = Z[j - 1];
        if (std::fabs(Poles[j].Im) <= 1e-8)
            Poles[j] = complex{z.real(), 0};
        else if (OpensAPair(Poles, j, Count)) {
            // A pair: the mean of the two, exact conjugates again.
            const Cx Mean = (z + std::conj(Z[j])) / 2.0;
            Poles[j] = complex{Mean.real(), std::fabs(Mean.imag())};
            Poles[j + 1] = complex{Mean.real(), -std::fabs(Mean.imag())};
            ++j;
        } else
            Poles[j] = complex{z.real(), z.imag()};
    }
}

// Num (degree m) and Den (degree n, zero coefficients above it dropped as
// PolyRoots drops them) as given: dividing them by Den's leading
// coefficient would round them, and the poles of close lags move by far
// more than the rounding.
struct TPlant {
    PFVector Num{}, Den{};
    double Gain = 0;
    int m = 0, n = 0;
};

TPlant PlantOf(const TransferFunction &TF)
{
    TPlant M;
    M.n = std::min<int>(TF.DenOrder, MaxOrder);
    while (M.n > 0 && TF.Den[M.n] == 0)
        --M.n;
    M.m = std::min<int>(TF.NumOrder, MaxOrder);
    M.Gain = TF.Gain;
    for (int i = 0; i <= M.m; ++i)
        M.Num[i] = TF.Num[i];
    for (int i = 0; i <= M.n; ++i)
        M.Den[i] = TF.Den[i];
    return M;
}

// Gain*Num(p)/Den'(p): the infinity marker's band would take a value of
// 1.89e9 to 2.52e9 (Num of a plant whose gain is Den(0), say) for infinity,
// and CDiv gives the marker for any Den' below 1e-4, which the slow poles
// of a plant with large time constants reach. Only where Den' vanishes, at
// a repeated pole, is the residue the marker.
complex ResidueAt(const complex &P, const TPlant &M)
{
    const Cx Z(P.Re, P.Im);
    const Cx D = ValueAt2(M.Den, M.n, Z).Slope;
    if (D == 0.0)
        return InfinityMarker;
    const Cx R = M.Gain * (ValueAt2(M.Num, M.m, Z).P / D);
    if (!std::isfinite(std::abs(R)))
        return InfinityMarker;
    return complex{R.real(), R.imag()};
}

// The sum of the magnitudes of the terms of C' (C of degree n) at a point of
// magnitude A: the scale of the rounding error in C's slope there.
double SlopeTermSize(const PFVector &C, int n, double A)
{
    double Size = 0;
    for (int i = n; i >= 1; --i)
        Size = Size * A + i * std::fabs(C[i]);
    return Size;
}

// How far the residue Num(p)/Den'(p) may be off, to first order. The pole is
// off from the true one by Newton's correction there, Den/Den', give or take
// the rounding error of Den; that moves the residue by as much times the
// residue's own slope, (Num' - Num Den''/Den')/Den'. Num and Den' carry
// their own rounding errors. The other poles do not enter: the residue comes
// from the coefficients alone.
double ResidueError(const TPlant &M, Cx P)
{
    const double A = std::abs(P);
    const TValue2 D = ValueAt2(M.Den, M.n, P);
    const TValue2 N = ValueAt2(M.Num, M.m, P);
    const double Slope = std::abs(D.Slope);
    const double Rounding = Rounding2(std::max(M.n, M.m));
    const double Off = (std::abs(D.P) + Rounding * TermSize(M.Den, M.n, A)) / Slope;
    // A pole that is no root as a double holds it is off by more than
    // first order can tell, and so is what the response makes of it.
    if (!(Off <= 4 * DBL_EPSILON * A))
        return INFINITY;
    const double Moved = Off * (std::abs(N.Slope) + std::abs(N.P) * 2 * std::abs(D.HalfCurve) / Slope);
    const double Worked = Rounding * (TermSize(M.Num, M.m, A) + std::abs(N.P) * SlopeTermSize(M.Den, M.n, A) / Slope);
    return std::fabs(M.Gain) * (Moved + Worked) / Slope;
}

} // namespace

bool Residues(PFComplexVector &Poles, PFComplexVector &Res, uint8_t &Count, PFByteVector &IsComplex,
              PFByteVector &Repeated, PFByteVector &Mark, const TransferFunction &TF)
{
    if (!PolyRoots(TF.Den, TF.DenOrder, Poles, Count))
        return false;
    if (Count == 0)
        return true;
    const TPlant M = PlantOf(TF);
    RefinePoles(M.Den, M.n, Poles, Count);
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
                    Res[j] = ResidueAt(P, M);
                    Res[k] = ResidueAt(Poles[k], M);
                }
            if (!Repeated[j])
                Res[j] = ResidueAt(P, M);
            continue;
        }
        IsComplex[j] = 1;
        if (Mark[j])
            continue;
        Mark[j] = 1;
        Res[j] = ResidueAt(P, M);
        for (int k = j + 1; k <= Count; ++k)
            if (CEqual(Poles[k], complex{P.Re, -P.Im})) {
                Mark[k] = 2;
                Res[k] = complex{Res[j].Re, -Res[j].Im};
            }
    }
    return true;
}

double ResidueSumError(const PFComplexVector &Poles, const PFComplexVector &Res, uint8_t Count,
                       const TransferFunction &TF)
{
    if (Count == 0)
        return 0;
    const TPlant M = PlantOf(TF);
    double Error = 0, Terms = 0;
    for (int j = 1; j <= Count; ++j) {
        Error += ResidueError(M, Cx(Poles[j].Re, Poles[j].Im));
        Terms += std::hypot(Res[j].Re, Res[j].Im);
    }
    // Each residue is a quotient rounded to a double, and the response sums
    // the terms.
    Error += (Count + 3) * DBL_EPSILON * Terms;
    return std::isnan(Error) ? INFINITY : Error;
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
