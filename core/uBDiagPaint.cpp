// Painting of blocks, their connectors and handles (members of the classes
// declared in uBDiag.h).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "uBDiag.h"
#include "uTextHelpers.h"

namespace {

// A block's rectangle brought into a range where the painters' sums of a few
// coordinates cannot overflow; values read from a file may be anything.
struct TBox {
    int32_t X, Y, W, H;
};

// At 2^28, a sum of up to seven clamped values stays inside int32_t: 7 × 2^28 = 1,879,048,192 <
// 2^31 − 1.
constexpr int32_t BoxLimit = 1 << 28;

// Each field is clamped on its own, so a Width of 2^30 becomes 2^28 while X keeps its value; a
// negative width or height stays negative, down to −2^28.
TBox BoxOf(const TBDiagObject &O)
{
    auto c = [](int32_t v) { return std::clamp(v, -BoxLimit, BoxLimit); };
    return {c(O.X), c(O.Y), c(O.Width), c(O.Height)};
}

// Right and Bottom are the far edges X + W and Y + H, so the painters' flood fills stop at the
// block's rectangle.
TRect LimitOf(const TBox &B) { return {B.X, B.Y, B.X + B.W, B.Y + B.H}; }

// The first point only moves the pen and each later one draws to it; an empty list draws nothing.
// Repeating the first point at the end closes a figure.
void Polyline(TCanvas *C, std::initializer_list<std::pair<int32_t, int32_t>> Points)
{
    bool first = true;
    for (auto [x, y] : Points) {
        if (first)
            C->MoveTo(x, y);
        else
            C->LineTo(x, y);
        first = false;
    }
}

void Line(TCanvas *C, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2)
{
    C->MoveTo(X1, Y1);
    C->LineTo(X2, Y2);
}

// The font of a parameter line set, converted before anything on the canvas
// changes; a line that is no number keeps the canvas's value.
TFont FontFromLines(const TFont &Current, const std::vector<std::string> &Lines)
{
    // Only Lines[1] to Lines[3] are read, so callers must ensure at least four lines exist.
    // Lines[1] becomes the name as it stands, and Size or Color keeps the current value when
    // TextToInt throws.
    TFont f = Current;
    f.Name = Lines[1];
    try {
        f.Size = TextToInt(Lines[2]);
    } catch (const std::exception &) {
    }
    try {
        f.Color = TextToInt(Lines[3]);
    } catch (const std::exception &) {
    }
    return f;
}

// Puts the canvas's pen, brush and font back however the painter leaves.
class TCanvasStateGuard {
public:
    // Copies pen, brush and font here and writes all three back in the destructor, so a painter
    // may return early or throw; copying is deleted so only one object restores.
    explicit TCanvasStateGuard(TCanvas *C) : Canvas(C), Pen(C->Pen), Brush(C->Brush), Font(C->Font) {}
    ~TCanvasStateGuard()
    {
        Canvas->Pen = Pen;
        Canvas->Brush = Brush;
        Canvas->Font = Font;
    }
    TCanvasStateGuard(const TCanvasStateGuard &) = delete;
    TCanvasStateGuard &operator=(const TCanvasStateGuard &) = delete;

private:
    TCanvas *Canvas;
    TPen Pen;
    TBrush Brush;
    TFont Font;
};

} // namespace

// UpdatePosition runs first so the circle sits where the connector now is. State 0 uses
// ColorConnector, states 1 and 2 ColorConnectorActive, and any other state the brush already set;
// the brush colour is restored afterwards.
void TBDiagConnector::Draw()
{
    if (!Canvas)
        return;
    UpdatePosition();
    const TColor saved = Canvas->Brush.Color;
    if (State == 0)
        Canvas->Brush.Color = ColorConnector;
    else if (State == 1 || State == 2)
        Canvas->Brush.Color = ColorConnectorActive;
    const int64_t r = ConnectorRadius;
    Canvas->Ellipse(ClampToInt(X - r), ClampToInt(Y - r), ClampToInt(X + r), ClampToInt(Y + r));
    Canvas->Brush.Color = saved;
}

void TBDiagMarker::Draw()
{
    if (!Canvas)
        return;
    UpdatePosition();
    const TColor saved = Canvas->Brush.Color;
    Canvas->Brush.Color = ColorHandle;
    // The square lies inside the block at its corner or edge; link handles
    // (and unknown kinds) are centred.
    const int64_t h = HandleHalf;
    // The default centres the 2h square on (X, Y). Kinds 1 to 8 go round clockwise: kind 1 puts it
    // right of and below the point, kind 3 left and below, kind 5 left and above, kind 7 right and
    // above. With h = 3 and kind 5 its box runs from (X − 6, Y − 6) to (X, Y).
    int64_t left = -h, top = -h;
    switch (Kind) {
    case 1: left = 0; top = 0; break;
    case 2: left = -h; top = 0; break;
    case 3: left = -2 * h; top = 0; break;
    case 4: left = -2 * h; top = -h; break;
    case 5: left = -2 * h; top = -2 * h; break;
    case 6: left = -h; top = -2 * h; break;
    case 7: left = 0; top = -2 * h; break;
    case 8: left = 0; top = -h; break;
    default: break;
    }
    Canvas->FillRect(ClampToInt(X + left), ClampToInt(Y + top), ClampToInt(X + left + 2 * h),
                     ClampToInt(Y + top + 2 * h));
    Canvas->Brush.Color = saved;
}

void TBDiagMarker::Erase()
{
    if (!Canvas)
        return;
    // Pen and brush both take the background so no outline remains; the square cleared is the one
    // centred on (X, Y) whatever Kind is.
    const TColor pen = Canvas->Pen.Color, brush = Canvas->Brush.Color;
    Canvas->Pen.Color = ColorFon;
    Canvas->Brush.Color = ColorFon;
    const int64_t h = HandleHalf;
    Canvas->Rectangle(ClampToInt(X - h), ClampToInt(Y - h), ClampToInt(X + h), ClampToInt(Y + h));
    Canvas->Pen.Color = pen;
    Canvas->Brush.Color = brush;
}

// Example: Darken turns a channel of 200 in state 2 into 200 − 40 = 160; every state without a
// case keeps Color.
TColor TBDiagObject::FillColor() const
{
    switch (State) {
    case 2: return Darken(Color, 20);
    case 3: return Darken(Color, 40);
    case 4: return Darken(Color, 30);
    case 6: return ColorMarked;
    default: return Color;
    }
}

// Links come after the block, so any part of them the block's erase rectangle covered is painted
// again on top.
void TBDiagObject::Draw()
{
    if (!Canvas)
        return;
    DrawWithoutLinks();
    DrawLinks();
}

void TBDiagObject::DrawWithoutLinks()
{
    if (!Canvas)
        return;
    // Clears the block plus EraseMargin on every side, pen included; the far corners are summed in
    // 64 bits before clamping.
    Canvas->Brush.Color = ColorFon;
    Canvas->Pen.Color = ColorFon;
    const int64_t m = EraseMargin;
    Canvas->Rectangle(ClampToInt(X - m), ClampToInt(Y - m), ClampToInt(int64_t(X) + Width + m),
                      ClampToInt(int64_t(Y) + Height + m));
    // An unknown Kind leaves the area cleared with no shape.
    Canvas->Pen.Color = clBlack;
    Canvas->Brush.Color = FillColor();
    switch (Kind) {
    case bkStart:
    case bkEnd:
    case bkGoTo: PaintTerminal(); break;
    case bkCondition: PaintCondition(); break;
    case bkCase: PaintCase(); break;
    case bkCalculation: PaintCalculation(); break;
    case bkSubProgram: PaintSubProgram(); break;
    case bkInput: PaintInput(); break;
    case bkOutput: PaintOutput(); break;
    case bkOpcInput: PaintOpcInput(); break;
    case bkOpcOutput: PaintOpcOutput(); break;
    case bkMessage: PaintMessage(); break;
    case bkPicture: PaintPicture(); break;
    case bkComment: PaintComment(); break;
    case bkLabel: PaintLabel(); break;
    case bkLamp: PaintLamp(); break;
    case bkIndicator: PaintIndicator(); break;
    case bkDelay: PaintDelay(); break;
    case bkAlarmClock: PaintAlarmClock(); break;
    case bkShutOffValve:
    case bkValveFeedback:
    case bkValveNoFeedback: PaintValve(Kind); break;
    default: break;
    }
    // Handles and connectors come last, over the shape and its text.
    if (State == 2) {
        for (TBDiagMarker &h : Markers)
            h.Draw();
        for (TBDiagConnector &c : Connectors)
            c.Draw();
    }
}

void TBDiagObject::DrawLinks()
{
    // Nothing is drawn without a diagram, without links, or for a negative Id.
    if (!Diag || Diag->LinkCount < 1 || Id < 0)
        return;
    for (int32_t j : Diag->LinksOf(Id))
        Diag->Link(j)->Draw();
}

// ---- text ----

void TBDiagObject::DrawLines(int32_t LeftInset, int32_t RightInset, bool LeftAligned)
{
    const TBox b = BoxOf(*this);
    const int32_t a = LeftInset, r = RightInset;
    // Text too wide for the room between the insets starts at the left inset, or 10 pixels in when
    // that inset is 0. Example: W = 100, insets 10 and 10, width 40: room 80 > 40, so x = X + 10 +
    // (100 − 40 − 20) / 2 = X + 30.
    auto left = [&](int32_t w) {
        if (LeftAligned)
            return b.X + 15;
        if (b.W - a - r > w)
            return b.X + a + (b.W - w - a - r) / 2;
        return a == 0 ? b.X + 10 : b.X + a;
    };
    if (!VisStr.empty()) {
        // Only the first line's height decides how many lines fit.
        const int32_t h0 = Canvas->TextHeight(VisStr[0]);
        // Lines that fit the height, half a line kept free; ties go to even.
        int64_t n = h0 > 0 ? static_cast<int64_t>(std::nearbyint(double(b.H) / h0 - 0.5)) : 0;
        // Example with first-line height 12: H = 50 gives 3.67, so n = 4; H = 60 gives 4.5, so n =
        // 4. A zero height or negative H gives no lines, and never more than VisStr holds.
        n = std::min<int64_t>(n, static_cast<int64_t>(VisStr.size()));
        for (int32_t i = 0; i < n; ++i) {
            const std::string &s = VisStr[size_t(i)];
            const int32_t w = std::min(Canvas->TextWidth(s), BoxLimit);
            const int64_t h = std::min(Canvas->TextHeight(s), BoxLimit);
            // The n lines form a block centred in the height, line i sitting i heights below its
            // top; heights are capped and multiplied in 64 bits.
            Canvas->TextOut(left(w), ClampToInt(b.Y + (b.H - n * h) / 2 + i * h), s);
        }
    } else if (!Text.empty()) {
        const int32_t w = std::min(Canvas->TextWidth(Text), BoxLimit);
        const int32_t h = std::min(Canvas->TextHeight(Text), BoxLimit);
        Canvas->TextOut(left(w), b.Y + (b.H - h) / 2, Text);
    }
}

void TBDiagObject::DrawText(int32_t LeftInset, int32_t RightInset)
{
    // Clamped insets keep the sums in left within range; text is centred, never left-aligned.
    DrawLines(std::clamp(LeftInset, -BoxLimit, BoxLimit), std::clamp(RightInset, -BoxLimit, BoxLimit), false);
}

// ---- the painters ----

void TBDiagObject::PaintTerminal()
{
    const TBox b = BoxOf(*this);
    // Otherwise half circles of diameter H cap each end, joined by top and bottom lines. Example W
    // = 100, H = 40: t = 20, the left arc runs counter-clockwise from (X + 20, Y) to its bottom,
    // and the top line joins X + 20 to X + 80.
    if (b.H > b.W) {
        Canvas->Ellipse(b.X, b.Y, b.X + b.W, b.Y + b.H);
    } else {
        const int32_t t = b.H / 2;
        Canvas->Arc(b.X, b.Y, b.X + b.H, b.Y + b.H, b.X + t, b.Y, b.X + t, b.Y + b.H);
        Canvas->Arc(b.X + b.W - b.H, b.Y, b.X + b.W, b.Y + b.H, b.X + b.W - t, b.Y + b.H, b.X + b.W - t, b.Y);
        Line(Canvas, b.X + t, b.Y, b.X + b.W - t, b.Y);
        // The bottom line sits on the last row the arcs reach.
        Line(Canvas, b.X + t - 1, b.Y + b.H - 1, b.X + b.W - t + 1, b.Y + b.H - 1);
        // The fill starts at the left arc's centre; blocks of 10 pixels or less either way stay
        // unfilled.
        if (b.W > 10 && b.H > 10)
            Canvas->FloodFill(b.X + t, b.Y + t, ColorFon, fsSurface, LimitOf(b));
    }
    // Text only; VisStr is not used for this kind.
    if (!Text.empty()) {
        const int32_t w = std::min(Canvas->TextWidth(Text), BoxLimit);
        const int32_t h = std::min(Canvas->TextHeight(Text), BoxLimit);
        Canvas->TextOut(b.X + (b.W - w) / 2, b.Y + (b.H - h) / 2, Text);
    }
}

void TBDiagObject::PaintCondition()
{
    const TBox b = BoxOf(*this);
    // The diamond joins the four edge midpoints, starting and ending at the top one.
    Polyline(Canvas, {{b.X + b.W / 2, b.Y},
                      {b.X + b.W, b.Y + b.H / 2},
                      {b.X + b.W / 2, b.Y + b.H},
                      {b.X, b.Y + b.H / 2},
                      {b.X + b.W / 2, b.Y}});
    if (b.W > 10 && b.H > 10)
        Canvas->FloodFill(b.X + b.W / 2, b.Y + b.H / 2, ColorFon, fsSurface, LimitOf(b));
    DrawText(0, 0);
    // "+" beside the true exit (connector 1), "-" beside the false one (2).
    const int32_t pw = Canvas->TextWidth("+"), ph = Canvas->TextHeight("+");
    // "+" is centred across, 5 pixels above the bottom; "−" sits on the middle row, three of its
    // widths in from the right.
    Canvas->TextOut(b.X + (b.W - pw) / 2, b.Y + b.H - ph - 5, "+");
    const int32_t mw = Canvas->TextWidth("-"), mh = Canvas->TextHeight("-");
    Canvas->TextOut(b.X + b.W - 3 * mw, b.Y + b.H / 2 - mh / 2, "-");
}

void TBDiagObject::PaintCase()
{
    const TBox b = BoxOf(*this);
    Canvas->Rectangle(b.X, b.Y, b.X + b.W, b.Y + b.H);
    DrawText(0, 0);
}

void TBDiagObject::PaintCalculation() { PaintCase(); }

void TBDiagObject::PaintSubProgram()
{
    const TBox b = BoxOf(*this);
    Canvas->Rectangle(b.X, b.Y, b.X + b.W, b.Y + b.H);
    Line(Canvas, b.X + 4, b.Y, b.X + 4, b.Y + b.H);
    Line(Canvas, b.X + b.W - 4, b.Y, b.X + b.W - 4, b.Y + b.H);
    DrawText(0, 0);
}

// The parallelogram of the input and output kinds, Extra lines beside one
// edge (3 pixels apart), then the text between insets.
void TBDiagObject::PaintParallelogram(int32_t Extra, bool LeftSide)
{
    const TBox b = BoxOf(*this);
    // The slant s is a quarter of the height: H = 40 gives s = 10, so the top edge runs from X +
    // 10 to X + W.
    const int32_t s = b.H / 4;
    Polyline(Canvas, {{b.X + s, b.Y}, {b.X + b.W, b.Y}, {b.X + b.W - s, b.Y + b.H}, {b.X, b.Y + b.H}, {b.X + s, b.Y}});
    if (b.W - s > 10 && b.H > 10)
        Canvas->FloodFill(b.X + s, b.Y + 3, ColorFon, fsSurface, LimitOf(b));
    // Each extra line is parallel to the chosen slanted edge, 3 pixels further in per line.
    for (int32_t k = 1; k <= Extra; ++k) {
        const int32_t d = 3 * k;
        if (LeftSide)
            Line(Canvas, b.X + s + d, b.Y, b.X + d, b.Y + b.H);
        else
            Line(Canvas, b.X + b.W - d, b.Y, b.X + b.W - s - d, b.Y + b.H);
    }
    // Both insets are s / 2 + 10, 15 for s = 10.
    const int32_t c = s / 2 + 10;
    DrawText(c, c);
}

void TBDiagObject::PaintInput() { PaintParallelogram(1, true); }
void TBDiagObject::PaintOutput() { PaintParallelogram(1, false); }
void TBDiagObject::PaintOpcInput() { PaintParallelogram(2, true); }
void TBDiagObject::PaintOpcOutput() { PaintParallelogram(2, false); }

void TBDiagObject::PaintMessage()
{
    const TBox b = BoxOf(*this);
    Canvas->RoundRect(b.X, b.Y, b.X + b.W, b.Y + b.H, 20, 20);
    DrawText(0, 0);
}

void TBDiagObject::PaintPicture()
{
    // Nothing is drawn on the canvas; the picture control, if any, is placed over the unclamped
    // rectangle.
    Canvas->Brush.Color = ColorFon;
    if (Image)
        Image->SetBounds(X, Y, Width, Height);
}

void TBDiagObject::PaintComment()
{
    const TBox b = BoxOf(*this);
    Canvas->Brush.Color = ColorFon;
    // Typ2 1 gives an open bracket 10 pixels in with 10-pixel arms and a tick from the left edge;
    // Typ2 2 a frame; other values text only.
    if (Typ2 == 1) {
        const int32_t x0 = b.X + 10;
        Polyline(Canvas, {{x0 + 10, b.Y}, {x0, b.Y}, {x0, b.Y + b.H}, {x0 + 10, b.Y + b.H}});
        Line(Canvas, b.X, b.Y + b.H / 2, x0, b.Y + b.H / 2);
    } else if (Typ2 == 2) {
        Canvas->Rectangle(b.X, b.Y, b.X + b.W, b.Y + b.H);
    }
    DrawLines(0, 0, true);
}

void TBDiagObject::PaintLabel()
{
    // With fewer than four parameter lines the text goes out in the current font at the unclamped
    // (X, Y).
    const std::string s = Text.empty() ? std::string("Label") : Text;
    Canvas->Brush.Color = ColorFon;
    if (IntStr.size() < 4) {
        Canvas->TextOut(X, Y, s);
        return;
    }
    const TFont font = FontFromLines(Canvas->Font, IntStr);
    // The guard restores font and brush style on return, so the transparent background touches no
    // later painter.
    const TCanvasStateGuard keep(Canvas);
    Canvas->Font = font;
    Canvas->Brush.Style = bsClear;
    Canvas->TextOut(X, Y, s);
}

void TBDiagObject::PaintLamp()
{
    const TBox b = BoxOf(*this);
    // The state-based fill is set aside and restored afterwards.
    const TColor saved = Canvas->Brush.Color;
    Canvas->Brush.Color = Color; // the lamp's own colour in every state
    Canvas->Ellipse(b.X, b.Y, b.X + b.W, b.Y + b.H);
    Canvas->Brush.Color = saved;
}

void TBDiagObject::PaintIndicator()
{
    const TBox b = BoxOf(*this);
    if (IntStr.size() < 5) {
        Canvas->Rectangle(b.X, b.Y, b.X + b.W, b.Y + b.H);
        DrawText(0, 0);
        return;
    }
    const TFont font = FontFromLines(Canvas->Font, IntStr);
    const TCanvasStateGuard keep(Canvas);
    if (!TextToBool(IntStr[4]))
        Canvas->Pen.Color = Canvas->Brush.Color; // no visible frame
    Canvas->Rectangle(b.X, b.Y, b.X + b.W, b.Y + b.H);
    Canvas->Pen.Color = clBlack;
    Canvas->Font = font;
    DrawText(0, 0);
}

void TBDiagObject::PaintDelay()
{
    const TBox b = BoxOf(*this);
    Canvas->Ellipse(b.X, b.Y, b.X + b.W, b.Y + b.H);
    DrawText(0, 0);
}

void TBDiagObject::PaintAlarmClock() { PaintDelay(); }

void TBDiagObject::PaintValve(int32_t AKind)
{
    const TBox b = BoxOf(*this);
    const int32_t x = b.X, y = b.Y;
    // The symbol uses fixed offsets and does not scale: the triangles span X + 10 to X + 30 and Y
    // + 25 to Y + 35, meeting at (X + 20, Y + 30).
    Canvas->Rectangle(x, y, x + b.W, y + b.H);
    // Two triangles tip to tip.
    Polyline(Canvas, {{x + 10, y + 25}, {x + 30, y + 35}, {x + 30, y + 25}, {x + 10, y + 35}, {x + 10, y + 25}});
    // The actuator sits in the 10 × 10 box above, joined to the tips by a stem from Y + 30 to Y +
    // 20.
    if (AKind == bkShutOffValve)
        Canvas->Rectangle(x + 15, y + 10, x + 25, y + 20);
    else
        Canvas->Ellipse(x + 15, y + 10, x + 25, y + 20);
    Line(Canvas, x + 20, y + 30, x + 20, y + 20);
    // The 40-pixel inset keeps text right of the symbol.
    DrawText(40, 0);
}
