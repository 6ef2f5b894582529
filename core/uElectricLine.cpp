/*
 * Routes a connection between two end points as axis-parallel segments and paints it, with helpers
 * for straight arrow and labelled lines and for darkening or lightening colours. Init stores the
 * ends, stub length, end directions and arrow flag, then calls Route, which sets stub points 3 and
 * 6 and corners 4 and 5. Draw runs 1, 3, 4, 5, 6, 2 with an optional head at end 2. MoveSegment
 * drags the middle segment between 4 and 5, and HitTest tests only that segment.
 */
#include "uElectricLine.h"

#include <algorithm>
#include <cmath>

#include "uTextHelpers.h"

namespace {

// The stub point of an end: Stub away from (X, Y) in the direction given;
// an unknown direction keeps the stub where it was.
void PlaceStub(int32_t X, int32_t Y, int32_t Orientation, int32_t Stub, int32_t &SX, int32_t &SY)
{
    // Sums are taken in 64 bits and clamped; orNone puts the stub on the end itself.
    const int64_t x = X, y = Y, s = Stub;
    switch (Orientation) {
    case orNone: SX = X; SY = Y; break;
    case orLeft: SX = ClampToInt(x - s); SY = Y; break;
    case orRight: SX = ClampToInt(x + s); SY = Y; break;
    case orUp: SX = X; SY = ClampToInt(y - s); break;
    case orDown: SX = X; SY = ClampToInt(y + s); break;
    default: break;
    }
}

// The 64-bit sum keeps large coordinates from overflowing; division truncates toward zero, so
// Half(−3, 0) is −1.
int32_t Half(int32_t A, int32_t B) { return static_cast<int32_t>((int64_t(A) + B) / 2); }

// Round to nearest, ties to even, as the line helpers need.
int32_t RoundEven(double X) { return ClampToInt(static_cast<int64_t>(std::nearbyint(X))); }

// Labels sit 5 pixels right of and below the start, the midpoint and the end; the middle one hangs
// from a short tick drawn from the midpoint.
void DrawLabels(TCanvas *Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const std::string &Label1,
                const std::string &Label2, const std::string &Label3)
{
    if (!Label1.empty())
        Canvas->TextOut(ClampToInt(int64_t(X1) + 5), ClampToInt(int64_t(Y1) + 5), Label1);
    if (!Label2.empty()) {
        const int32_t mx = RoundEven((double(X1) + X2) / 2), my = RoundEven((double(Y1) + Y2) / 2);
        const int32_t lx = ClampToInt(int64_t(mx) + 5), ly = ClampToInt(int64_t(my) + 5);
        Canvas->MoveTo(mx, my);
        Canvas->LineTo(lx, ly);
        Canvas->TextOut(lx, ly, Label2);
    }
    if (!Label3.empty())
        Canvas->TextOut(ClampToInt(int64_t(X2) + 5), ClampToInt(int64_t(Y2) + 5), Label3);
}

} // namespace

void TElectricLine::Init(TCanvas *ACanvas, int32_t AX1, int32_t AY1, int32_t AX2, int32_t AY2, int32_t AStub,
                         int32_t AOrientation1, int32_t AOrientation2, bool AArrow)
{
    Canvas = ACanvas;
    X1 = AX1;
    Y1 = AY1;
    X2 = AX2;
    Y2 = AY2;
    Stub = AStub;
    orientation1 = AOrientation1;
    orientation2 = AOrientation2;
    Arrow = AArrow;
    Route();
}

// Example: (0,0) to (100,50), stub 10, start orRight, end orLeft: vertical is orUp, a is true and
// b false, so both corners take column 50, giving 0,0 → 10,0 → 50,0 → 50,50 → 90,50 → 100,50.
void TElectricLine::Route()
{
    PlaceStub(X1, Y1, orientation1, Stub, X3, Y3);
    PlaceStub(X2, Y2, orientation2, Stub, X6, Y6);
    const bool right = X2 > X1;
    const bool down = Y2 > Y1;
    const int32_t vertical = right == down ? orUp : orDown;
    const bool a = orientation1 == vertical || orientation1 == orRight;
    const bool b = orientation2 == vertical || orientation2 == orRight;
    if (a == b) {
        if (a == right) { // corner at the end stub's column
            X4 = X5 = X6;
            Y4 = Y5 = Y3;
        } else { // corner at the start stub's column
            X4 = X5 = X3;
            Y4 = Y5 = Y6;
        }
    } else if (a == right) {
        const int32_t xm = Half(X1, X2);
        X4 = xm;
        Y4 = Y3;
        X5 = xm;
        Y5 = Y6;
    } else {
        const int32_t ym = Half(Y1, Y2);
        X4 = X3;
        Y4 = ym;
        X5 = X6;
        Y5 = ym;
    }
}

bool TElectricLine::MoveSegment(int32_t Point, int32_t X, int32_t Y)
{
    // False, with nothing changed, when Point is not 4 or 5, when the corner would not move, or
    // when the corners coincide so the middle segment has no direction.
    if (Point != 4 && Point != 5)
        return false;
    if (Point == 4 && X == X4 && Y == Y4)
        return false;
    if (Point == 5 && X == X5 && Y == Y5)
        return false;
    if (X4 == X5 && Y4 == Y5)
        return false;
    // Moving one corner drags the other corner and the neighbouring stub point along, keeping the
    // middle segment vertical or horizontal.
    const bool vertical = X4 == X5;
    const bool h1 = orientation1 == orLeft || orientation1 == orRight;
    const bool h2 = orientation2 == orLeft || orientation2 == orRight;
    if (Point == 4) {
        if (h1 || vertical)
            X4 = X;
        if (!(vertical && h1))
            Y4 = Y;
        if (vertical) {
            X5 = X4;
            Y3 = Y4;
        } else {
            Y5 = Y4;
            X3 = X4;
        }
    } else if (Point == 5) {
        if (h2 || vertical)
            X5 = X;
        if (!(vertical && h2))
            Y5 = Y;
        if (vertical) {
            X4 = X5;
            Y6 = Y5;
        } else {
            Y4 = Y5;
            X6 = X5;
        }
    }
    return true;
}

void TElectricLine::Draw(TColor Colour)
{
    if (!Canvas)
        return;
    // The pen keeps Colour afterwards.
    Canvas->Pen.Color = Colour;
    Canvas->MoveTo(X1, Y1);
    Canvas->LineTo(X3, Y3);
    Canvas->LineTo(X4, Y4);
    Canvas->LineTo(X5, Y5);
    Canvas->LineTo(X6, Y6);
    Canvas->LineTo(X2, Y2);
    if (!Arrow)
        return;
    const int64_t a = ArrowSize;
    int64_t dx1, dy1, dx2, dy2; // offsets of the two wing tips from the end point
    // The wings lie ArrowSize back along both axes on the stub's side; for example, orUp with size
    // 5 gives (X2 − 5, Y2 − 5) and (X2 + 5, Y2 − 5). orNone or an unknown direction gets no head.
    switch (orientation2) {
    case orUp: dx1 = -a; dy1 = -a; dx2 = a; dy2 = -a; break;
    case orDown: dx1 = -a; dy1 = a; dx2 = a; dy2 = a; break;
    case orRight: dx1 = a; dy1 = -a; dx2 = a; dy2 = a; break;
    case orLeft: dx1 = -a; dy1 = -a; dx2 = -a; dy2 = a; break;
    default: return;
    }
    Canvas->MoveTo(ClampToInt(X2 + dx1), ClampToInt(Y2 + dy1));
    Canvas->LineTo(X2, Y2);
    Canvas->LineTo(ClampToInt(X2 + dx2), ClampToInt(Y2 + dy2));
}

void TElectricLine::RouteAndDraw(TColor Colour)
{
    // Route overwrites all stub and corner points, so any MoveSegment changes are dropped here
    // while Draw alone keeps them.
    Route();
    Draw(Colour);
}

bool TElectricLine::HitTest(int32_t X, int32_t Y) const
{
    const int64_t m = LineHitMargin;
    // Only the middle segment's box, widened by LineHitMargin with strict bounds, counts: for X4 =
    // X5 = 50 and margin 3, X must lie in 48..52.
    return int64_t(std::min(X4, X5)) - m < X && X < int64_t(std::max(X4, X5)) + m &&
           int64_t(std::min(Y4, Y5)) - m < Y && Y < int64_t(std::max(Y4, Y5)) + m;
}

int32_t MulDivRound(int32_t a, int32_t b, int32_t c)
{
    // A zero divisor gives −1; the product is formed in double, rounding half away, e.g. (200, 20,
    // 100) gives 40.
    if (c == 0)
        return -1;
    const double q = double(a) * double(b) / double(c);
    return ClampToInt(RoundHalfAway(q));
}

namespace {

TColor MapChannels(TColor Colour, int32_t (*Channel)(int32_t, int32_t), int32_t Percent)
{
    const uint32_t rgb = static_cast<uint32_t>(ColorToRGB(Colour));
    uint32_t result = 0;
    // Shifts 0, 8 and 16 take red, green and blue; each result is masked to a byte, so the top
    // byte stays 0.
    for (int shift = 0; shift <= 16; shift += 8) {
        const int32_t c = static_cast<int32_t>((rgb >> shift) & 0xFF);
        result |= (static_cast<uint32_t>(Channel(c, Percent)) & 0xFFu) << shift;
    }
    return static_cast<TColor>(result);
}

} // namespace

TColor Darken(TColor Colour, int32_t Percent)
{
    return MapChannels(Colour, [](int32_t c, int32_t p) { return c - MulDivRound(c, p, 100); }, Percent);
}

TColor Lighten(TColor Colour, int32_t Percent)
{
    // Each channel moves toward 255: 100 lightened by 50 gives 100 + round(77.5) = 178.
    return MapChannels(Colour, [](int32_t c, int32_t p) { return c + MulDivRound(255 - c, p, 100); }, Percent);
}

int64_t RoundHalfAway(double X)
{
    // 2.5 gives 3 and −2.5 gives −3; results beyond ±9.2e18 saturate, and NaN gives INT64_MIN.
    const double r = X >= 0 ? std::trunc(X + 0.5) : std::trunc(X - 0.5);
    if (!(r > -9.2e18 && r < 9.2e18))
        return r > 0 ? INT64_MAX : INT64_MIN;
    return static_cast<int64_t>(r);
}

void DrawLabelledLine(TCanvas *Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const std::string &Label1,
                      const std::string &Label2, const std::string &Label3, TColor Colour)
{
    if (!Canvas)
        return;
    // The pen colour is set even when the line is then skipped; a zero-length line draws no labels
    // either.
    Canvas->Pen.Color = Colour;
    const double dx = double(X2) - X1, dy = double(Y2) - Y1;
    if (IsZero(std::sqrt(dx * dx + dy * dy)))
        return;
    Canvas->MoveTo(X1, Y1);
    Canvas->LineTo(X2, Y2);
    DrawLabels(Canvas, X1, Y1, X2, Y2, Label1, Label2, Label3);
}

void DrawArrowLine(TCanvas *Canvas, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Back,
                   const std::string &Label1, const std::string &Label2, const std::string &Label3, TColor Colour)
{
    if (!Canvas)
        return;
    Canvas->Pen.Color = Colour;
    const double dx = double(X2) - X1, dy = double(Y2) - Y1;
    const double l = std::sqrt(dx * dx + dy * dy);
    if (IsZero(l))
        return;
    // The shaft stops Back pixels short of the end: (0,0) to (100,0) with Back 10 ends at (90,0),
    // where the head goes.
    const int32_t tx = ClampToInt(int64_t(X2) - RoundEven(dx * Back / l));
    const int32_t ty = ClampToInt(int64_t(Y2) - RoundEven(dy * Back / l));
    Canvas->MoveTo(X1, Y1);
    Canvas->LineTo(tx, ty);
    const double k = LineHitMargin / l;
    // Each wing has length LineHitMargin, about 30 degrees off the line: with margin 10 on a
    // rightward line they end 9 left and 5 above or below the tip.
    const int32_t w1x = RoundEven((0.5 * dy - 0.87 * dx) * k), w1y = RoundEven((-0.87 * dy - 0.5 * dx) * k);
    const int32_t w2x = RoundEven((-0.87 * dx - 0.5 * dy) * k), w2y = RoundEven((0.5 * dx - 0.87 * dy) * k);
    Canvas->MoveTo(tx, ty);
    Canvas->LineTo(ClampToInt(int64_t(tx) + w1x), ClampToInt(int64_t(ty) + w1y));
    Canvas->MoveTo(tx, ty);
    Canvas->LineTo(ClampToInt(int64_t(tx) + w2x), ClampToInt(int64_t(ty) + w2y));
    // Labels still use the full end point, not the shortened tip.
    DrawLabels(Canvas, X1, Y1, X2, Y2, Label1, Label2, Label3);
}
