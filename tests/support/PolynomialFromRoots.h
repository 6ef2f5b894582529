#pragma once
// A real polynomial from its roots, for tests that know the roots.
#include <complex>
#include <vector>

// Coefficients by ascending power of Scale * (s - r1)(s - r2)..., with Extra
// zero coefficients written above the leading one.
inline std::vector<double> FromRoots(const std::vector<std::complex<double>> &R, double Scale = 1, int Extra = 0)
{
    std::vector<std::complex<double>> P{1};
    for (const std::complex<double> &r : R) {
        std::vector<std::complex<double>> Q(P.size() + 1);
        for (std::size_t i = 0; i < P.size(); ++i) {
            Q[i + 1] += P[i];
            Q[i] -= r * P[i];
        }
        P = Q;
    }
    std::vector<double> C;
    for (const std::complex<double> &c : P)
        C.push_back(c.real() * Scale);
    C.resize(C.size() + Extra, 0);
    return C;
}
