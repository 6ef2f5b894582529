#!/usr/bin/env python3
"""Reference step responses of plants of close lags, for the calc tests.

Each plant is 1/prod(T_i s + 1) with time constants that doubles do not hold
exactly (2 s, 2.04 s, 2.08 s, ...). Its denominator is multiplied out in
exact rational arithmetic and each coefficient rounded to the nearest double:
that is the plant as the test hands it over. The roots of that polynomial are
found by mpmath at 80 digits, and the step response of Den(0)/Den(s),
    y(t) = 1 + sum over roots p of Den(0) e^(p t) / (p Den'(p)),
is worked out at the sample times the program takes (0, Step, Step + Step, ...
summed in doubles). Prints the rows of the test's table.

Needs python3-mpmath. Run: tools/close-lags-reference.py > table.inc
"""
from fractions import Fraction
import mpmath as mp

mp.mp.dps = 80
POINTS = 12

# (name, lead time constant, count, spacing, lag beside or None)
CASES = [
    ("six lags of 2 s 2 % apart", "2", 6, "0.02", None),
    ("six lags of 0.1 s 1 % apart", "0.1", 6, "0.01", None),
    ("five lags of 10 s 3 % apart and one of 1 s", "10", 5, "0.03", "1"),
    ("seven lags of 0.5 s 5 % apart and one of 20 s", "0.5", 7, "0.05", "20"),
    ("eight lags of 0.1 s 2 % apart and one of 10 s", "0.1", 8, "0.02", "10"),
    ("five lags of 3 s 0.7 % apart", "3", 5, "0.007", None),
    ("six lags of 0.3 s 1.5 % apart and one of 0.01 s", "0.3", 6, "0.015", "0.01"),
    ("four lags of 7 s 0.5 % apart and one of 100 s", "7", 4, "0.005", "100"),
]


def denominator(lead, count, spacing, beside):
    T = [Fraction(lead) * (1 + Fraction(spacing) * i) for i in range(count)]
    if beside is not None:
        T.append(Fraction(beside))
    c = [Fraction(1)]
    for t in T:  # times (t s + 1)
        c = [a + b for a, b in zip(c + [Fraction(0)], [Fraction(0)] + [t * x for x in c])]
    return [float(x) for x in c], T


def response(den, times):
    roots = mp.polyroots([mp.mpf(x) for x in reversed(den)], maxsteps=2000, extraprec=2000)
    d1 = [mp.mpf(i) * mp.mpf(den[i]) for i in range(1, len(den))]
    out = []
    for t in times:
        y = mp.mpf(1)
        for p in roots:
            slope = mp.polyval(list(reversed(d1)), p)
            y += mp.mpf(den[0]) * mp.exp(p * t) / (p * slope)
        out.append(float(mp.re(y)))
    return out


for name, lead, count, spacing, beside in CASES:
    den, T = denominator(lead, count, spacing, beside)
    step = float(3 * sum(T) / POINTS)
    times, t = [], 0.0
    for _ in range(POINTS):
        times.append(t)
        t += step
    y = response(den, times)
    print('        {"%s",' % name)
    print("         {%s}," % ", ".join(x.hex() for x in den))
    print("         %s," % step.hex())
    print("         {%s}}," % ", ".join("%.17g" % v for v in y))
