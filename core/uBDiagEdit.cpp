// The diagram editor: hovering, moving, resizing, drawing links, dragging a
// link's middle segment, band selection and deletion (members of the classes
// declared in uBDiag.h). EditState holds where the editor is; the run values
// 30 and 31 fall through every case, so the mouse does nothing during a run.
#include <cstdint>

#include "uBDiag.h"

namespace {

int32_t HandleCursor(int32_t Marker)
{
    switch (Marker) {
    case 1:
    case 5: return crSizeNWSE;
    case 2:
    case 6: return crSizeNS;
    case 3:
    case 7: return crSizeNESW;
    case 4:
    case 8: return crSizeWE;
    case 11:
    case 12: return crSizeAll;
    default: return crArrow;
    }
}

// The handle on the other side of the vertical or the horizontal axis.
int32_t MirrorAcrossVertical(int32_t Marker)
{
    switch (Marker) {
    case 1: return 3;
    case 3: return 1;
    case 4: return 8;
    case 8: return 4;
    case 5: return 7;
    case 7: return 5;
    default: return Marker;
    }
}

int32_t MirrorAcrossHorizontal(int32_t Marker)
{
    switch (Marker) {
    case 1: return 7;
    case 7: return 1;
    case 2: return 6;
    case 6: return 2;
    case 3: return 5;
    case 5: return 3;
    default: return Marker;
    }
}

} // namespace

// ---- one block ----

void TBDiagObject::MouseMove(int32_t AX, int32_t AY)
{
    Changed = false;
    if (State == 3) {
        const int32_t ox = X, oy = Y;
        X = SnapToGrid(ClampToInt(int64_t(AX) - DragDX));
        Y = SnapToGrid(ClampToInt(int64_t(AY) - DragDY));
        Changed = X != ox || Y != oy;
    } else if (State == 4 && ResizeMarker >= 1 && ResizeMarker <= 8) {
        TBDiagMarker &h = Marker(ResizeMarker);
        const int64_t hx = h.X, hy = h.Y;
        const int32_t nx = SnapToGrid(AX), ny = SnapToGrid(AY);
        h.X = nx;
        h.Y = ny;
        Changed = nx != hx || ny != hy;
        if (Changed) {
            int64_t x = X, y = Y, w = Width, ht = Height;
            switch (ResizeMarker) {
            case 1: x = nx; y = ny; w += hx - nx; ht += hy - ny; break;
            case 2: y = ny; ht += hy - ny; break;
            case 3: y = ny; w += nx - hx; ht += hy - ny; break;
            case 4: w += nx - hx; break;
            case 5: w += nx - hx; ht += ny - hy; break;
            case 6: ht += ny - hy; break;
            case 7: x = nx; w += hx - nx; ht += ny - hy; break;
            case 8: x = nx; w += hx - nx; break;
            }
            // Dragged past the opposite edge: the block turns inside out and
            // the drag goes on with the mirrored handle.
            if (w < 0) {
                x += w;
                w = -w;
                ResizeMarker = MirrorAcrossVertical(ResizeMarker);
            }
            if (ht < 0) {
                y += ht;
                ht = -ht;
                ResizeMarker = MirrorAcrossHorizontal(ResizeMarker);
            }
            X = ClampToInt(x);
            Y = ClampToInt(y);
            Width = ClampToInt(w);
            Height = ClampToInt(ht);
        }
    }
    if (Changed)
        UpdateGeometry();
}

// ---- the diagram ----

void TBDiag::SetCursor(int32_t Cursor)
{
    if (Canvas)
        Canvas->SetCursor(Cursor);
}

void TBDiag::SetHitCursor(bool LinkHandles)
{
    switch (HitKind) {
    case 1: SetCursor(crDrag); break;
    case 2:
        if (SelMarker < 11 || LinkHandles)
            SetCursor(HandleCursor(SelMarker));
        break;
    case 3:
    case 4: SetCursor(crHandPoint); break;
    default: break;
    }
}

// State 1: the pointer moves over (or off) the hovered block.
void TBDiag::HoverBlock(int32_t X, int32_t Y)
{
    TBDiagObject *o = Object(SelObject);
    if (!o)
        return;
    if (HitKind == 3)
        if (TBDiagConnector *c = o->Connector(SelConnector)) {
            c->State = 0;
            c->Draw();
        }
    if (!o->HitTest(X, Y)) {
        EditState = 0;
        o->SetState(0, SelObject, 0, 0);
        SelObject = -1;
        SetCursor(crArrow);
        return;
    }
    SetHitCursor(false);
    if (HitKind == 3)
        if (TBDiagConnector *c = o->Connector(SelConnector)) {
            c->State = 1;
            c->Draw();
        }
}

// State 4: a new link follows the pointer; the block under it is highlighted.
void TBDiag::HoverNewLink(int32_t X, int32_t Y)
{
    if (SelObject < 0) {
        HitTestAll(X, Y);
        if (TBDiagObject *o = Object(SelObject))
            o->SetState(2, SelObject, 0, 0);
    } else if (TBDiagObject *o = Object(SelObject)) {
        if (HitKind == 3)
            if (TBDiagConnector *c = o->Connector(SelConnector)) {
                c->State = 0;
                c->Draw();
            }
        if (!o->HitTest(X, Y)) {
            o->SetState(0, SelObject, 0, 0);
            SelObject = -1;
        } else if (HitKind == 3) {
            if (TBDiagConnector *c = o->Connector(SelConnector)) {
                c->State = 1;
                c->Draw();
            }
        }
    }
    if (NewLink >= 0)
        if (TBDiagLink *l = Link(NewLink))
            l->DrawRubber(X, Y);
}

void TBDiag::MouseMove(int32_t X, int32_t Y)
{
    if (ObjectCount < 1 || EditState < 0)
        return;
    LastX = X;
    LastY = Y;
    switch (EditState) {
    case 0:
        if (!HitTestAll(X, Y))
            return;
        SetHitCursor(true);
        if (HitKind == 3)
            if (TBDiagConnector *c = ConnectorOf(SelObject, SelConnector))
                c->State = 1;
        if (SelObject >= 0) {
            EditState = 1;
            if (TBDiagObject *o = Object(SelObject))
                o->SetState(2, SelObject, 0, 0);
        } else if (SelLink >= 0) {
            EditState = 11;
            if (TBDiagLink *l = Link(SelLink))
                l->SetState(2);
        }
        break;
    case 1: HoverBlock(X, Y); break;
    case 2:
    case 3:
        if (TBDiagObject *o = Object(SelObject)) {
            o->MouseMove(X, Y);
            if (Changed)
                Redraw();
        }
        break;
    case 4: HoverNewLink(X, Y); break;
    case 11:
        if (TBDiagLink *l = Link(SelLink)) {
            if (l->HitTest(X, Y))
                return;
            EditState = 0;
            SetCursor(crArrow);
            l->SetState(0);
            SelLink = -1;
            SelMarker = -1;
        }
        break;
    case 12:
        if (TBDiagLink *l = Link(SelLink)) {
            l->DragSegment(X, Y);
            if (Changed)
                Redraw();
        }
        break;
    case 21:
        BandX2 = X;
        BandY2 = Y;
        break;
    case 22:
        for (int32_t i = 0; i < ObjectsInUse(); ++i)
            if (Objects[size_t(i)]->State == 3)
                Objects[size_t(i)]->MouseMove(X, Y);
        Redraw();
        break;
    default: break;
    }
}

void TBDiag::MouseDown(int32_t X, int32_t Y)
{
    if (ObjectCount < 1 || EditState < 0)
        return;
    switch (EditState) {
    case 0:
        EditState = 21;
        BandX1 = X;
        BandY1 = Y;
        break;
    case 1: {
        TBDiagObject *o = Object(SelObject);
        if (!o || !o->HitTest(X, Y))
            break;
        if (HitKind == 1) {
            EditState = 2;
            o->SetState(3, SelObject, X, Y);
        } else if (HitKind == 2) {
            EditState = 3;
            o->SetState(4, SelObject, X, Y);
        } else if (HitKind == 3) {
            EditState = 4;
            o->SetState(5, SelObject, X, Y);
            AddLink(SelObject, SelConnector);
            if (TBDiagConnector *c = o->Connector(SelConnector))
                c->State = 2;
            NewLink = LinkCount - 1;
            // Its end is at the pointer from the press on: the start block's
            // repaint before the first move draws its links, this one
            // included, which would run to the image's corner (0,0).
            if (TBDiagLink *l = Link(NewLink)) {
                l->Line.X2 = X;
                l->Line.Y2 = Y;
            }
        }
        break;
    }
    case 11:
        if (TBDiagLink *l = Link(SelLink))
            if (l->HitTest(X, Y) && HitKind == 2) {
                EditState = 12;
                l->SetState(4);
            }
        break;
    case 23:
        for (int32_t i = 0; i < ObjectsInUse(); ++i)
            if (Objects[size_t(i)]->State == 2)
                Objects[size_t(i)]->SetState(3, i, X, Y);
        EditState = 22;
        break;
    default: break;
    }
}

// The start connector shows the start of a link only while one is drawn
// from it; the diagram then idles with every connector normal.
void TBDiag::CalmNewLinkStart()
{
    if (const TBDiagLink *l = Link(NewLink))
        if (TBDiagConnector *c = ConnectorOf(l->ObjectStart, l->ConnectorStart))
            c->State = 0;
}

void TBDiag::ReleaseNewLink(int32_t X, int32_t Y)
{
    ForgetHighlight();
    CalmNewLinkStart();
    if (!HitTestAll(X, Y)) {
        DeleteLink(NewLink);
    } else if (HitKind == 3 && NewLink >= 0) {
        if (TBDiagLink *l = Link(NewLink)) {
            l->ObjectEnd = SelObject;
            l->ConnectorEnd = SelConnector;
            LinksChanged();
        }
    }
    // Anything else hit leaves the link's end free, where the pointer was.
    EditState = 0;
    NewLink = -1;
    SetCursor(crArrow);
    Redraw();
}

void TBDiag::ReleaseBand(int32_t X, int32_t Y)
{
    BandX2 = X;
    BandY2 = Y;
    if (SnapToGrid(ClampToInt(int64_t(BandX1) - BandX2)) == 0 || SnapToGrid(ClampToInt(int64_t(BandY1) - BandY2)) == 0) {
        BandX1 = BandY1 = BandX2 = BandY2 = -1; // a click, not a band
        EditState = 0;
        return;
    }
    EditState = SelectInRect() > 0 ? 23 : 0;
}

void TBDiag::MouseUp(int32_t X, int32_t Y)
{
    if (ObjectCount < 1 || EditState < 0)
        return;
    switch (EditState) {
    case 0:
        SetCursor(crArrow);
        Redraw();
        break;
    case 2:
        // A release off the block (snapping can leave the pointer outside)
        // keeps the move going until a release over it.
        if (TBDiagObject *o = Object(SelObject))
            if (o->HitTest(X, Y)) {
                EditState = 1;
                o->SetState(2, SelObject, 0, 0);
                Redraw();
            }
        break;
    case 3:
        if (TBDiagObject *o = Object(SelObject)) {
            EditState = 0;
            SetCursor(crArrow);
            o->SetState(0, SelObject, 0, 0);
        }
        break;
    case 4: ReleaseNewLink(X, Y); break;
    case 12:
        if (TBDiagLink *l = Link(SelLink)) {
            EditState = 0;
            SetCursor(crArrow);
            l->SetState(0);
        }
        break;
    case 21: ReleaseBand(X, Y); break;
    case 22:
        for (int32_t i = 0; i < ObjectsInUse(); ++i)
            if (Objects[size_t(i)]->State == 3)
                Objects[size_t(i)]->SetState(0, i, 0, 0);
        EditState = 0;
        break;
    default: break;
    }
}

// The block or link shown selected because the pointer is over it is
// painted normal when the editor stops following it: it would stay drawn
// selected, and Delete takes every block and link drawn so, however long ago
// the pointer left it. A band's choice is no highlight and stays.
void TBDiag::ForgetHighlight()
{
    if (EditState == 1 || EditState == 4) {
        if (TBDiagObject *o = Object(SelObject); o && o->State == 2)
            o->SetState(0, SelObject, 0, 0);
    } else if (EditState == 11) {
        if (TBDiagLink *l = Link(SelLink); l && l->State == 2)
            l->SetState(0);
    }
}

// Back to idle from any editor state. Blocks caught moving or resizing and a
// link caught mid-drag are put back to normal, or they would stay drawn (and
// later be moved) as if the drag were still on. A new link caught being drawn
// goes, as on a release over empty space: left with no end, it would end a
// run at its start block.
void TBDiag::ForceIdle()
{
    ForgetHighlight();
    if (EditState == 4) {
        CalmNewLinkStart();
        DeleteLink(NewLink);
        NewLink = -1;
    }
    EditState = 0;
    SetCursor(crArrow);
    for (int32_t i = 0; i < ObjectsInUse(); ++i) {
        TBDiagObject &o = *Objects[size_t(i)];
        if (o.State == 3 || o.State == 4)
            o.SetState(0, -1, 0, 0);
    }
    for (int32_t j = 0; j < LinksInUse(); ++j) {
        TBDiagLink &l = *Links[size_t(j)];
        if (l.State == 3 || l.State == 4)
            l.SetState(0);
    }
}

// A block or link left highlighted while the pointer is elsewhere would be
// taken by a Delete typed there. Drags hold the pointer, so only hovering
// ends here; a band's choice stays.
void TBDiag::MouseLeave()
{
    if (EditState != 1 && EditState != 11)
        return;
    ForgetHighlight();
    EditState = 0;
    SelObject = -1;
    SelLink = -1;
    SelMarker = -1;
    SetCursor(crArrow);
}

void TBDiag::KeyDown(uint16_t Key)
{
    if (EditState == 30)
        return;
    // After Delete no block or link is drawn selected any more, so the
    // highlight forgotten next names none, whatever the indices now hold.
    // While a new link is drawn, the block drawn selected is only its
    // target: the key drops the link and deletes nothing.
    if (Key == 46 && EditState != 4)
        DeleteSelected();
    ForceIdle();
    SelObject = -1;
    Redraw();
}

int32_t TBDiag::CancelEdit()
{
    if (EditState != 30)
        ForceIdle();
    return SelObject;
}
