#pragma once
// Discrete-time blocks of the closed-loop simulations: a second-order section
// (the PID controller), a transfer function up to order 10 (the plant), a
// transport delay and a noise source. The continuous blocks become difference
// equations through backward differences, s = (1 - 1/z)/dt.
#include "uACSComplex.h"

#include <cstdint>
#include <random>
#include <vector>

// The time step of every block; a block reads it only when it is initialised.
extern double dt;

// K*(r0 + r1*s + r2*s^2)/(d0 + d1*s + d2*s^2).
struct block2 {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0; // X1/Y1 the most recent input and output
    double B0 = 0, B1 = 0, B2 = 0, A1 = 0, A2 = 0;
    double Gain = 0;
    int32_t Kind = 0; // number of integrators: 0, 1 or 2

    void Init(double K, double d0, double d1, double d2, double r0, double r1, double r2,
              double x1, double y1, double x2, double y2);
    void Discretise(double K, double d0, double d1, double d2, double r0, double r1, double r2);
    void SetState(double x1, double y1, double x2, double y2);
    double Step(double u);
    double StepLimited(double u, double Lo, double Hi);
    double Output(double u) const;
    void Assign(const block2 &Src);
};

// Gain*Num(s)/Den(s); the caller fills Den, Num, Gain and the histories, then Init.
struct blockN {
    PFVector B{};   // numerator of the difference equation
    PFVector A{};   // denominator, A[0] = 1 after Init
    PFVector Den{}; // continuous, by ascending power of s
    PFVector Num{};
    PFVector U{}; // last inputs, U[0] the newest
    PFVector Y{}; // last outputs, Y[0] the newest
    double Gain = 1;

    void Reset();
    void Init();
    double Step(double u);
};

// Transport delay: the output is the input of N - 1 steps earlier.
struct blockT {
    // A delay never keeps more samples than this, however long it is.
    static constexpr int32_t MaxSamples = 1000000;

    double T = 0;
    int32_t N = 0;
    int32_t Pos = 0;              // 1..N
    std::vector<double> Samples; // entries 0..N, entry 0 unused

    void Init(double Delay, double Initial);
    double Step(double x);
    double Peek(double x) const;
    void Clear();
    void Create(double Delay, double Initial);
    void Assign(const blockT &Src);
};

// Uniform noise in [-Amp/5, Amp/5).
struct blockWave {
    double Amp = 0;
    double Aux = 0;
    std::mt19937_64 Generator;

    void Init(double NewAmp, double NewAux);
    double Next();
};
