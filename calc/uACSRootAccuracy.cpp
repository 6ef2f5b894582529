#include "uACSRootAccuracy.h"

#include <cfloat>
#include <cmath>
#include <cstddef>
#include <numeric>

namespace {

using Cx = std::complex<double>;

constexpr double ValueSlack = 2; // C's rounding error as it comes out, in DBL_EPSILON * sum |c_i| |z|^i
constexpr double DiscGrowth = 1.5;
// Enough to reach GroupSlack times the bound.
constexpr int DiscTries = 8;

struct TGroup {
    std::vector<Cx> Members;
    double Radius = 0; // of the disc that holds as many roots as members
    bool Holds = false;
};

// The Taylor coefficients of C at c and their rounding errors.
struct TTaylor {
    std::vector<Cx> A;
    std::vector<double> Error;
};

TTaylor TaylorAt(const PFVector &C, int n, Cx c)
{
    TTaylor T{std::vector<Cx>(C.begin(), C.begin() + n + 1), std::vector<double>(n + 1)};
    std::vector<double> Size(n + 1);
    for (int i = 0; i <= n; ++i)
        Size[i] = std::fabs(C[i]);
    const double a = std::abs(c);
    // Repeated synthetic division by (s - c) shifts C to powers of (s - c).
    for (int i = 0; i < n; ++i)
        for (int k = n - 1; k >= i; --k) {
            T.A[k] += c * T.A[k + 1];
            Size[k] += a * Size[k + 1];
        }
    for (int i = 0; i <= n; ++i)
        T.Error[i] = ValueSlack * DBL_EPSILON * Size[i];
    return T;
}

// Pellet's test: the disc of radius r about the point of T holds exactly m roots.
bool HoldsExactly(const TTaylor &T, int m, double r)
{
    double Others = 0, Power = 1, Own = 0;
    for (std::size_t i = 0; i < T.A.size(); ++i, Power *= r)
        if (static_cast<int>(i) == m)
            Own = (std::abs(T.A[i]) - T.Error[i]) * Power;
        else
            Others += (std::abs(T.A[i]) + T.Error[i]) * Power;
    return Own > Others;
}

Cx Mean(const std::vector<Cx> &Z)
{
    return std::accumulate(Z.begin(), Z.end(), Cx{}) / static_cast<double>(Z.size());
}

// The smallest disc tried about the group's mean that holds as many roots as
// the group has members, all of them inside it.
void TryGroup(const PFVector &C, int n, double Slack, TGroup &G)
{
    const Cx Centre = Mean(G.Members);
    const int m = static_cast<int>(G.Members.size());
    double Spread = 0;
    for (const Cx &z : G.Members)
        Spread = std::max(Spread, std::abs(z - Centre));
    const TTaylor T = TaylorAt(C, n, Centre);
    const double Bound = std::pow(T.Error[0] / std::abs(T.A[m]), 1.0 / m);
    const double Widest = Slack * Bound;
    G.Holds = false;
    G.Radius = Widest;
    // A bound that underflows to 0 would never grow: the discs tried are
    // counted, not left to the radius.
    if (!(Bound > 0) || !std::isfinite(Widest))
        return;
    double r = Bound;
    for (int Try = 0; Try < DiscTries && r <= Widest; ++Try, r *= DiscGrowth)
        if (r > Spread && HoldsExactly(T, m, r)) {
            G.Radius = r;
            G.Holds = true;
            return;
        }
}

bool DiscsMeet(const TGroup &A, const TGroup &B)
{
    return !(std::abs(Mean(A.Members) - Mean(B.Members)) > A.Radius + B.Radius);
}

// Whether two approximations stand for one simple root: one lies in the
// smallest disc about the other that holds exactly one root.
bool OneRootTwice(const std::vector<TGroup> &Singles)
{
    for (std::size_t j = 0; j < Singles.size(); ++j)
        for (std::size_t k = 0; k < Singles.size(); ++k)
            if (k != j && Singles[j].Holds &&
                std::abs(Singles[k].Members[0] - Singles[j].Members[0]) <= Singles[j].Radius)
                return true;
    return false;
}

// Two groups whose discs, each holding as many roots as its members, meet.
bool FindMeeting(const std::vector<TGroup> &Groups, std::size_t &Into, std::size_t &From)
{
    for (std::size_t j = 0; j < Groups.size(); ++j)
        for (std::size_t k = j + 1; k < Groups.size(); ++k)
            if (Groups[j].Holds && Groups[k].Holds && DiscsMeet(Groups[j], Groups[k])) {
                Into = j;
                From = k;
                return true;
            }
    return false;
}

// A group whose disc does not hold its members' roots, and the group nearest
// it (the group itself when it is the only one).
bool FindNearestToFailed(const std::vector<TGroup> &Groups, std::size_t &Into, std::size_t &From)
{
    for (std::size_t j = 0; j < Groups.size(); ++j) {
        if (Groups[j].Holds)
            continue;
        Into = From = j;
        double Nearest = INFINITY;
        for (std::size_t k = 0; k < Groups.size(); ++k) {
            const double Distance = std::abs(Mean(Groups[k].Members) - Mean(Groups[j].Members));
            if (k != j && !(Distance >= Nearest)) {
                Nearest = Distance;
                From = k;
            }
        }
        return true;
    }
    return false;
}

} // namespace

bool AsAccurateAsAllowed(const PFVector &C, int n, const std::vector<Cx> &Z, double Slack)
{
    if (static_cast<int>(Z.size()) != n)
        return false;
    for (const Cx &z : Z)
        if (!std::isfinite(std::abs(z)))
            return false;
    std::vector<TGroup> Groups;
    for (const Cx &z : Z) {
        Groups.push_back({{z}});
        TryGroup(C, n, Slack, Groups.back());
    }
    if (OneRootTwice(Groups))
        return false;
    // Discs that meet may share a root, so their groups are joined; a group
    // whose disc holds fewer roots than it has members is joined with its
    // nearest neighbour, a group of close roots growing one member at a time.
    for (;;) {
        std::size_t Into = 0, From = 0;
        if (!FindMeeting(Groups, Into, From) && !FindNearestToFailed(Groups, Into, From))
            return true;
        if (From == Into)
            return false;
        Groups[Into].Members.insert(Groups[Into].Members.end(), Groups[From].Members.begin(),
                                    Groups[From].Members.end());
        Groups.erase(Groups.begin() + static_cast<std::ptrdiff_t>(From));
        if (From < Into)
            --Into;
        TryGroup(C, n, Slack, Groups[Into]);
    }
}
