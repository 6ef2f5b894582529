#pragma once
// The test that a set of approximate roots is as accurate as the
// coefficients of the polynomial allow.
#include "uACSComplex.h"

#include <complex>
#include <vector>

// The widest disc tried, in times the bound. The search's approximations
// are refined with their pairs held together, so that two close real roots
// met as a pair stay one, near both: a group of them is held to a narrow
// disc. Simultaneous iteration's are refined freely and spread over a group
// of close roots as the roots do.
constexpr double GroupSlack = 8;
constexpr double SearchGroupSlack = 2;

// A root set is given only when every root in it is as accurate as the
// coefficients allow, and the set holds each root as often as C (degree n,
// leading coefficient 1) has it. Rebuilding C from the roots cannot tell
// that: roots a few per cent apart are so ill-conditioned that a set 1 % off,
// with one root twice and a neighbour left out, rebuilds C within 1e-7.
//
// So the approximations are taken in groups, each a disc about their mean c
// that, by Pellet's theorem, holds exactly as many roots of C as the group
// has approximations: C's Taylor coefficients a_i at c, each widened by its
// rounding error e_i, satisfy |a_m| r^m > sum over i != m of |a_i| r^i. A
// disc is tried from the bound the coefficients set for an m-fold root at c,
// (e_0 / |a_m|)^(1/m) (for m = 1, C's rounding error over |C'|), up to a few
// times that; groups whose discs meet are joined and tried again. One simple
// root taken twice is a group of two whose disc holds one root until it
// reaches the root left out, far beyond that bound; the k approximations of a
// k-fold root form a group of k as narrow as a k-fold root allows.
bool AsAccurateAsAllowed(const PFVector &C, int n, const std::vector<std::complex<double>> &Z, double Slack);
