// Painting of blocks, their connectors and handles (members of the classes
// declared in uBDiag.h).
#include <cstdint>

#include "uBDiag.h"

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
    const TColor pen = Canvas->Pen.Color, brush = Canvas->Brush.Color;
    Canvas->Pen.Color = ColorFon;
    Canvas->Brush.Color = ColorFon;
    const int64_t h = HandleHalf;
    Canvas->Rectangle(ClampToInt(X - h), ClampToInt(Y - h), ClampToInt(X + h), ClampToInt(Y + h));
    Canvas->Pen.Color = pen;
    Canvas->Brush.Color = brush;
}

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

void TBDiagObject::Draw()
{
    if (!Canvas)
        return;
    Canvas->Brush.Color = ColorFon;
    Canvas->Pen.Color = ColorFon;
    const int64_t m = EraseMargin;
    Canvas->Rectangle(ClampToInt(X - m), ClampToInt(Y - m), ClampToInt(int64_t(X) + Width + m),
                      ClampToInt(int64_t(Y) + Height + m));
    Canvas->Pen.Color = clBlack;
    Canvas->Brush.Color = FillColor();
    if (State == 2) {
        for (TBDiagMarker &h : Markers)
            h.Draw();
        for (TBDiagConnector &c : Connectors)
            c.Draw();
    }
    if (!Diag || Diag->LinkCount < 1 || Id < 0)
        return;
    for (int32_t j = 0; j < Diag->LinksInUse(); ++j) {
        TBDiagLink *l = Diag->Link(j);
        if (l->ObjectStart == Id || l->ObjectEnd == Id)
            l->Draw();
    }
}
