// Roots of polynomials and step responses of plants from any bytes as
// coefficients and arguments: every call ends (libFuzzer's time limit), a
// root set given is complete and of numbers, and a response given has a
// number for every time and sample.
#include "FuzzSupport.h"
#include "uACSCalc.h"
#include "uACSRoots.h"
#include "uACSSim.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

double Number(TInput &In)
{
    uint8_t Bytes[sizeof(double)];
    for (uint8_t &B : Bytes)
        B = In.Byte();
    double X;
    std::memcpy(&X, Bytes, sizeof X);
    return X;
}

// An order, then as many coefficients as it takes, lowest power first.
uint8_t Coefficients(TInput &In, PFVector &C)
{
    const uint8_t Order = In.Byte() % PFSize;
    for (int i = 0; i <= Order; ++i)
        C[i] = Number(In);
    return Order;
}

void CheckRoots(const PFVector &C, uint8_t Degree)
{
    PFComplexVector Roots{};
    uint8_t Count = 0;
    const bool Given = PolyRoots(C, Degree, Roots, Count);
    int n = Degree;
    while (n > 0 && C[n] == 0)
        --n;
    if (!Given && Count != 0)
        Broken("roots refused with a count");
    if (Given && Count != n)
        Broken("a root set given without every root");
    for (int j = 1; j <= Count; ++j)
        if (!std::isfinite(Roots[j].Re) || !std::isfinite(Roots[j].Im))
            Broken("a root that is no number");
}

void CheckResponse(TInput &In, const PFVector &Den, uint8_t DenOrder)
{
    TransferFunction TF;
    TF.Den = Den;
    TF.DenOrder = DenOrder;
    TF.NumOrder = Coefficients(In, TF.Num);
    TF.Gain = Number(In);
    TF.Delay = Number(In);
    const double X = Number(In), T0 = Number(In), Step = Number(In);
    const uint8_t Points = In.Byte();
    const bool WithInit = In.Byte() & 1;
    PFVector Init{};
    for (double &V : Init)
        V = WithInit ? Number(In) : 0;
    TablPK Table;
    std::string Text;
    if (!StepResponse(X, T0, Step, WithInit, Points, Init, TF, Table, Text)) {
        if (Table.Count != 0 || Text != "y(t) =")
            Broken("a refused response with samples or a formula");
        return;
    }
    if (Table.Count != std::min<int>(Points, MaxPoints))
        Broken("a response of the wrong length");
    for (int k = 1; k <= Table.Count; ++k)
        if (!std::isfinite(Table.T[k]) || !std::isfinite(Table.Y[k]))
            Broken("a response given with a time or sample that is no number");
    if (Text.find("nan") != std::string::npos || Text.find("inf") != std::string::npos)
        Broken("a formula given with a term that is no number: " + Text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *Data, size_t Size)
{
    TInput In(Data, Size);
    PFVector Den{};
    const uint8_t Degree = Coefficients(In, Den);
    CheckRoots(Den, Degree);
    CheckResponse(In, Den, Degree);
    return 0;
}
