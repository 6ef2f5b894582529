#pragma once
// The six-point orthogonal route of a link, its drawing with an arrowhead and
// its hit test, and the small rounding and colour routines the painters share.
#include <cstdint>
#include <string>

#include "uCanvas.h"

constexpr int32_t ArrowSize = 6;
constexpr int32_t LineHitMargin = 10;

// Directions of a route's ends.
constexpr int32_t orNone = 10;
constexpr int32_t orLeft = 11;
constexpr int32_t orRight = 12;
constexpr int32_t orUp = 13;
constexpr int32_t orDown = 14;

// Stored coordinates may come from a file: sums are taken in 64 bits and
// brought back into range rather than wrapped.
inline int32_t ClampToInt(int64_t V)
{
    return V > INT32_MAX ? INT32_MAX : (V < INT32_MIN ? INT32_MIN : static_cast<int32_t>(V));
}

// Drawn (X1, Y1) - (X3, Y3) - (X4, Y4) - (X5, Y5) - (X6, Y6) - (X2, Y2): start,
// start stub, the two middle points, end stub, end.
struct TElectricLine {
    int32_t X1 = 0, Y1 = 0;
    int32_t X2 = 0, Y2 = 0;
    int32_t X3 = 0, Y3 = 0;
    int32_t X4 = 0, Y4 = 0;
    int32_t X5 = 0, Y5 = 0;
    int32_t X6 = 0, Y6 = 0;
    int32_t Stub = 10;
    int32_t orientation1 = orNone;
    int32_t orientation2 = orNone;
    bool Arrow = true;
    TCanvas *Canvas = nullptr;

    void Init(TCanvas *ACanvas, int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t AStub,
              int32_t AOrientation1, int32_t AOrientation2, bool AArrow);
    void Route();
    // Point 4 or 5; true when the route changed.
    bool MoveSegment(int32_t Point, int32_t X, int32_t Y);
    void Draw(TColor Colour);
    void RouteAndDraw(TColor Colour);
    bool HitTest(int32_t X, int32_t Y) const;
};

// a x b / c rounded half away from zero; -1 when c is 0.
int32_t MulDivRound(int32_t a, int32_t b, int32_t c);
TColor Darken(TColor Colour, int32_t Percent);
TColor Lighten(TColor Colour, int32_t Percent);
int64_t RoundHalfAway(double X);
void DrawLabelledLine(TCanvas *Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const std::string &Label1,
                      const std::string &Label2, const std::string &Label3, TColor Colour);
void DrawArrowLine(TCanvas *Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Back,
                   const std::string &Label1, const std::string &Label2, const std::string &Label3, TColor Colour);
