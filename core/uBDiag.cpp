/*
 * Keeps a block diagram editor's model and draws it: blocks with connectors and eight resize
 * markers, and links routed as lines between connectors, all owned by the diagram in two vectors.
 * A block takes its size, connector layout and initial string lists from BlockKinds by kind. A
 * link names its ends by block index and connector index, so deleting a block renumbers link ends
 * and drops the links that touched it. Hit tests write what was hit (HitKind, SelMarker,
 * SelConnector, SelLink) into the diagram for the caller to read. Redraw uses a block-to-links
 * index rebuilt on demand and draws a link only once when its route stays put.
 */
#include "uBDiag.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "uCoreUI.h"

// ColorFon is the background: the canvas is filled with it, indicator blocks take it as Color, and
// a link is erased by drawing it in this colour.
TColor ColorFon = 0xFFFFFF;
TColor ColorMarked = 0x0000FF;
// DragSegment stores the result of MoveSegment here.
bool Changed = false;

// The multiple of GridStep is formed in 64 bits before ClampToInt takes it back to int32_t, so a
// value near the int32 limits is not rounded through an overflowing product.
int32_t SnapToGrid(int32_t V)
{
    // Ties go to the even grid line, so 5 gives 0 and 15 gives 20.
    return ClampToInt(static_cast<int64_t>(std::nearbyint(double(V) / GridStep)) * GridStep);
}

namespace {
// Shared initial IntStr of the three valve kinds.
const std::vector<std::string> ValveLines = {"server", "Tag1", "1", "Tag2", "1"};
}

// Each entry gives a kind, its label string, default width and height, connector layout, and the
// IntStr and VisStr lists copied into every new block of that kind; lookup is by the Kind field,
// so the order of entries does not matter.
const std::vector<TBlockKind> BlockKinds = {
    {bkNone, "", 20, 10, lyNone, {}, {}},
    {bkStart, "Начало", 100, 30, lyTerminal, {}, {}},
    {bkEnd, "Конец", 100, 30, lyTerminal, {}, {}},
    {bkGoTo, "GoTo", 100, 30, lyTerminal, {}, {}},
    {bkCondition, "Условие", 100, 80, lyDecision, {}, {}},
    {bkCase, "Case", 80, 30, lyCase, {"a", "3", "0", "1", "2"}, {}},
    {bkCalculation, "Вычисления", 100, 50, lyRegular, {}, {}},
    {bkSubProgram, "SubProgram", 100, 50, lyRegular, {}, {}},
    {bkInput, "Ввод", 100, 60, lyRegular, {}, {}},
    {bkOutput, "Вывод", 100, 60, lyRegular, {}, {}},
    {bkOpcInput, "OPC Ввод", 100, 60, lyRegular, {}, {"OPC", "ввод"}},
    {bkOpcOutput, "OPC Вывод", 100, 60, lyRegular, {}, {"OPC", "вывод"}},
    {bkMessage, "Сообщение", 100, 60, lyRegular, {}, {}},
    {bkPicture, "Картинка", 100, 100, lyNone, {}, {}},
    {bkComment, "Комментарий", 100, 30, lyNone, {}, {}},
    {bkLabel, "Label", 100, 30, lyNone, {}, {}},
    {bkLamp, "Light", 30, 30, lyNone, {"a", "255", "10", "65535", "1", "65280", "-1", "1674448", "-10", "10485760"}, {}},
    {bkIndicator, "XXXX.X", 100, 30, lyNone, {"a", "default", "0", "536870912", "true"}, {}},
    {bkDelay, "10 c", 60, 60, lyDecision, {}, {}},
    {bkAlarmClock, "T", 50, 50, lyRegular, {}, {}},
    {bkShutOffValve, "SV", 140, 50, lyRegular, ValveLines, {}},
    {bkValveFeedback, "Клапан", 140, 50, lyRegular, ValveLines, {}},
    {bkValveNoFeedback, "Клапан б/о", 140, 50, lyRegular, ValveLines, {}},
};

// Linear search; the first entry with a matching Kind wins, and null means an unknown kind. The
// pointer stays valid because the table is never changed.
const TBlockKind *FindBlockKind(int32_t Kind)
{
    for (const TBlockKind &k : BlockKinds)
        if (k.Kind == Kind)
            return &k;
    return nullptr;
}

// ---- connectors and handles ----

void TBDiagConnector::Init(TBDiagObject *AOwner, TCanvas *ACanvas)
{
    *this = TBDiagConnector();
    // The assignment above has reset anchors, offsets and State to their defaults; only the owner
    // and canvas come from the arguments.
    Owner = AOwner;
    Canvas = ACanvas;
}

namespace {

// One coordinate of a connector from its block's edge and extent.
void Anchor(uint8_t How, int32_t Start, int32_t Extent, int32_t Offset, int32_t &Value)
{
    // Example with Start 100, Extent 50, Offset 20: How 0 gives 120, 1 gives 125, 2 gives 100, 3
    // gives 150; any other How leaves Value as it was. Sums are formed in 64 bits.
    switch (How) {
    case 0: Value = ClampToInt(int64_t(Start) + Offset); break;
    case 1: Value = ClampToInt(int64_t(Start) + Extent / 2); break;
    case 2: Value = Start; break;
    case 3: Value = ClampToInt(int64_t(Start) + Extent); break;
    default: break;
    }
}

// The difference is taken in 64 bits so that points at opposite int32 extremes cannot overflow;
// the margin is inclusive.
bool Near(int32_t A, int32_t B, int32_t Margin) { return std::llabs(int64_t(A) - B) <= Margin; }

} // namespace

void TBDiagConnector::UpdatePosition()
{
    // A connector without an owner keeps its stored X and Y.
    if (!Owner)
        return;
    Anchor(VerticalAnchor, Owner->Y, Owner->Height, DY, Y);
    Anchor(HorizontalAnchor, Owner->X, Owner->Width, DX, X);
}

// The position is refreshed first so a block moved since its last drawing is tested at its current
// place; the hit area is a square ConnectorRadius either side.
bool TBDiagConnector::HitTest(int32_t AX, int32_t AY)
{
    UpdatePosition();
    return Near(AX, X, ConnectorRadius) && Near(AY, Y, ConnectorRadius);
}

// Kinds 1..8 are a block's resize handles; links use kinds 11 and 12 with no owner, and their
// place is set by TBDiagLink::PlaceMarkers.
void TBDiagMarker::Init(TBDiagObject *AOwner, TCanvas *ACanvas, uint8_t AKind)
{
    Owner = AOwner;
    Canvas = ACanvas;
    Kind = AKind;
    X = 0;
    Y = 0;
}

void TBDiagMarker::UpdatePosition()
{
    // Ownerless markers and kinds outside 1..8 keep the X and Y they have.
    if (!Owner || Kind < 1 || Kind > 8)
        return;
    const int64_t x = Owner->X, y = Owner->Y, w = Owner->Width, h = Owner->Height;
    // Entry 0 is unused; kinds 1..8 go clockwise from the top-left corner. Example: a block at
    // (100, 200) of 60 x 40 puts kind 5 at (160, 240) and kind 8 at (100, 220).
    static const int8_t Col[9] = {0, 0, 1, 2, 2, 2, 1, 0, 0}; // 0 left, 1 middle, 2 right
    static const int8_t Row[9] = {0, 0, 0, 0, 1, 2, 2, 2, 1}; // 0 top, 1 middle, 2 bottom
    X = ClampToInt(x + (Col[Kind] == 0 ? 0 : Col[Kind] == 1 ? w / 2 : w));
    Y = ClampToInt(y + (Row[Kind] == 0 ? 0 : Row[Kind] == 1 ? h / 2 : h));
}

bool TBDiagMarker::HitTest(int32_t AX, int32_t AY)
{
    UpdatePosition();
    return Near(AX, X, GridStep) && Near(AY, Y, GridStep);
}

// ---- blocks ----

TBDiagObject::TBDiagObject(TBDiag *ADiag, int32_t AX, int32_t AY, int32_t AKind)
    : Diag(ADiag), Kind(AKind), X(AX), Y(AY)
{
    Canvas = Diag ? Diag->Canvas : nullptr;
    // Markers are set up before the kind lookup, so even an unknown kind has them.
    for (uint8_t k = 1; k <= 8; ++k)
        Marker(k).Init(this, Canvas, k);
    const TBlockKind *info = FindBlockKind(Kind);
    if (!info)
        return; // unknown kinds stay 0 x 0 without connectors
    Width = info->Width;
    Height = info->Height;
    IntStr = info->IntStr;
    VisStr = info->VisStr;
    AddLayout(info->Layout);
    if (Kind == bkPicture)
        AttachPicture();
    if (Kind == bkIndicator)
        Color = ColorFon;
}

// Without CoreUI, or when it gives no control, Image stays null.
void TBDiagObject::AttachPicture()
{
    Image = CoreUI ? CoreUI->NewPictureControl() : nullptr;
    if (Image)
        Image->SetFitting(true, true, true);
}

void TBDiagObject::AddLayout(TConnectorLayout Layout)
{
    // H and V are the horizontal and vertical anchor codes that Anchor reads, DX the offset used
    // with code 0.
    struct Place {
        uint8_t H, V;
        int32_t DX;
    };
    static const Place Top{1, 2, 0}, Bottom{1, 3, 0}, Left{2, 1, 0}, Right{3, 1, 0};
    std::vector<Place> places;
    switch (Layout) {
    case lyNone: return;
    case lyTerminal: places = {Top, Bottom}; break;
    case lyDecision: places = {Top, Bottom, Right, Left}; break;
    case lyRegular: places = {Top, Bottom, Left, Right}; break;
    // The three bottom exits at 20, 40 and 60 are what SetCaseExits(3) gives on the default Case
    // width of 80: 80 / 4 = 20 per step.
    case lyCase: places = {Top, {0, 3, 20}, {0, 3, 40}, {0, 3, 60}}; break;
    }
    // New connectors are appended after any already present, so their indices start at first.
    const size_t first = Connectors.size();
    AddConnectors(static_cast<int32_t>(places.size()));
    for (size_t i = 0; i < places.size(); ++i) {
        TBDiagConnector &c = Connectors[first + i];
        c.HorizontalAnchor = places[i].H;
        c.VerticalAnchor = places[i].V;
        c.DX = places[i].DX;
    }
}

TBDiagConnector *TBDiagObject::Connector(int32_t i)
{
    return i >= 0 && size_t(i) < Connectors.size() ? &Connectors[size_t(i)] : nullptr;
}

// Edges count as inside, compared in 64 bits. Inside, HitKind becomes 1 (body), 2 (marker) or 3
// (connector); later checks overwrite earlier ones, so a connector beats a marker and the
// highest-numbered hit wins. Markers are tested only when the point is inside the block.
bool TBDiagObject::HitTest(int32_t AX, int32_t AY)
{
    const bool inside = X <= AX && int64_t(AX) <= int64_t(X) + Width && Y <= AY && int64_t(AY) <= int64_t(Y) + Height;
    if (!inside || !Diag)
        return inside;
    Diag->HitKind = 1;
    for (int32_t k = 1; k <= 8; ++k)
        if (Marker(k).HitTest(AX, AY)) {
            Diag->HitKind = 2;
            Diag->SelMarker = k;
        }
    for (size_t i = 0; i < Connectors.size(); ++i)
        if (Connectors[i].HitTest(AX, AY)) {
            Diag->HitKind = 3;
            Diag->SelConnector = static_cast<int32_t>(i);
        }
    return true;
}

// An Id of -1 keeps the current one. State 5 is stored as 0 without resetting connector states,
// unlike a request for 0. Every call redraws the block.
void TBDiagObject::SetState(int32_t NewState, int32_t NewId, int32_t AX, int32_t AY)
{
    State = NewState;
    if (NewId != -1)
        Id = NewId;
    switch (NewState) {
    case 0: ResetConnectorStates(); break;
    case 3:
        // The grab offset is kept so a drag moves the block without a jump to the pointer.
        DragDX = ClampToInt(int64_t(AX) - X);
        DragDY = ClampToInt(int64_t(AY) - Y);
        break;
    case 4:
        if (Diag)
            ResizeMarker = Diag->SelMarker;
        break;
    case 5: State = 0; break;
    default: break;
    }
    Draw();
}

void TBDiagObject::UpdateGeometry()
{
    for (TBDiagConnector &c : Connectors)
        c.UpdatePosition();
    for (TBDiagMarker &m : Markers)
        m.UpdatePosition();
}

void TBDiagObject::ResetConnectorStates()
{
    for (TBDiagConnector &c : Connectors)
        c.State = 0;
}

// ConnectorCount follows Connectors.size() as long as only this and ClearConnectors change the
// vector; n <= 0 adds nothing.
void TBDiagObject::AddConnectors(int32_t n)
{
    for (int32_t i = 0; i < n; ++i) {
        TBDiagConnector c;
        c.Init(this, Canvas);
        Connectors.push_back(c);
    }
    if (n > 0)
        ConnectorCount += n;
}

void TBDiagObject::ClearConnectors()
{
    Connectors.clear();
    ConnectorCount = 0;
}

void TBDiagObject::SetCaseExits(int32_t N)
{
    if (N < 1 || N > MaxCaseExits)
        return;
    // The links of the exits that go would be drawn from nowhere and could
    // never be selected again.
    if (Diag) {
        const auto Self = std::find_if(Diag->Objects.begin(), Diag->Objects.end(),
                                       [this](const auto &B) { return B.get() == this; });
        if (Self != Diag->Objects.end())
            Diag->DeleteLinksFromConnectors(int32_t(Self - Diag->Objects.begin()), N + 1);
    }
    ClearConnectors();
    AddConnectors(N + 1);
    Connectors[0].VerticalAnchor = 2;
    Connectors[0].HorizontalAnchor = 1;
    // Example: width 80 and N = 3 give a step of 20 and exits at DX 20, 40 and 60.
    const int32_t step = int32_t(std::llrint(double(Width) / (N + 1)));
    for (int32_t i = 1; i <= N; ++i) {
        TBDiagConnector &c = Connectors[size_t(i)];
        c.VerticalAnchor = 3;
        c.HorizontalAnchor = 0;
        c.DX = ClampToInt(int64_t(i) * step);
    }
    UpdateGeometry();
}

// ---- links ----

TBDiagLink::TBDiagLink(TBDiag *ADiag) : Diag(ADiag)
{
    Canvas = Diag ? Diag->Canvas : nullptr;
    Marker1.Init(nullptr, Canvas, 11);
    Marker2.Init(nullptr, Canvas, 12);
    Line.Init(Canvas, 0, 0, 0, 0, 10, orNone, orNone, true);
}

// Vertical anchors are checked before horizontal ones: bottom is down, top is up, then right and
// left edges; a connector placed by offset or centred on both axes has no orientation.
int32_t TBDiagLink::ConnectorOrientation(const TBDiagConnector &Connector)
{
    // A connector on a corner counts as top or bottom.
    if (Connector.VerticalAnchor == 3)
        return orDown;
    if (Connector.VerticalAnchor == 2)
        return orUp;
    if (Connector.HorizontalAnchor == 3)
        return orRight;
    if (Connector.HorizontalAnchor == 2)
        return orLeft;
    return orNone;
}

// Only a hit on the line counts; then HitKind is 4, or 2 on an end marker, with marker 2 winning
// over marker 1.
bool TBDiagLink::HitTest(int32_t X, int32_t Y)
{
    if (!Line.HitTest(X, Y))
        return false;
    if (!Diag)
        return true;
    Diag->HitKind = 4;
    if (Marker1.HitTest(X, Y)) {
        Diag->SelMarker = 11;
        Diag->HitKind = 2;
    }
    if (Marker2.HitTest(X, Y)) {
        Diag->SelMarker = 12;
        Diag->HitKind = 2;
    }
    return true;
}

// State 0 wipes the end markers; state 4 remembers which marker is dragged, which DragSegment
// turns into a segment index.
void TBDiagLink::SetState(int32_t NewState)
{
    State = NewState;
    if (NewState == 0) {
        Marker1.Erase();
        Marker2.Erase();
    }
    if (NewState == 4 && Diag)
        DragMarker = Diag->SelMarker;
    Draw();
}

void TBDiagLink::Erase() { Line.Draw(ColorFon); }

// A route never placed has no picture to wipe: erasing its zero points would
// draw a background-coloured line from the start connector to the corner.
static bool RoutePlaced(const TElectricLine &L) { return L.X4 != 0 && L.X5 != 0; }

// A placed route is wiped before anything moves. Each end is re-read from its connector, and a
// moved end, or a route never placed, makes the line route again before markers and line are drawn
// in the state's colour.
void TBDiagLink::Draw()
{
    bool reroute = !RoutePlaced(Line);
    if (!reroute)
        Erase();
    // An end whose block or connector is missing keeps its stored point.
    auto attach = [&](int32_t Block, int32_t Index, int32_t &PX, int32_t &PY, int32_t &Orientation) {
        if (Block < 0 || !Diag)
            return;
        const TBDiagConnector *c = Diag->ConnectorOf(Block, Index);
        if (!c)
            return;
        if (c->X != PX || c->Y != PY)
            reroute = true;
        PX = c->X;
        PY = c->Y;
        Orientation = ConnectorOrientation(*c);
    };
    attach(ObjectStart, ConnectorStart, Line.X1, Line.Y1, Line.orientation1);
    attach(ObjectEnd, ConnectorEnd, Line.X2, Line.Y2, Line.orientation2);
    if (reroute)
        Line.Route();
    PlaceMarkers();
    DrawInState();
}

void TBDiagLink::PlaceMarkers()
{
    Marker1.X = Line.X4;
    Marker1.Y = Line.Y4;
    Marker2.X = Line.X5;
    Marker2.Y = Line.Y5;
}

// States 2 to 4 draw red with both markers, 5 red without them, 0 black; any other state draws
// nothing and returns false.
bool TBDiagLink::DrawInState()
{
    switch (State) {
    case 0: Line.Draw(clBlack); return true;
    case 2:
    case 3:
    case 4:
        Line.Draw(clRed);
        Marker1.Draw();
        Marker2.Draw();
        return true;
    case 5: Line.Draw(clRed); return true;
    default: return false;
    }
}

// Draws the stored route without wiping or rerouting; Redraw uses it for links whose route
// KeepsRoute confirmed.
void TBDiagLink::DrawAsRouted()
{
    PlaceMarkers();
    if (!DrawInState())
        Erase();
}

// An end whose block or connector is missing counts as kept, as Draw would keep its stored point.
// For a block in state 2 with a canvas and within the in-use count, the connector's place is also
// recomputed on a copy from its block, leaving the stored connector unchanged, and must match as
// well.
bool TBDiagLink::KeepsRoute() const
{
    if (!RoutePlaced(Line))
        return false;
    auto kept = [&](int32_t Block, int32_t Index, int32_t PX, int32_t PY, int32_t Orientation) {
        const TBDiagConnector *c = Block >= 0 && Diag ? Diag->ConnectorOf(Block, Index) : nullptr;
        if (!c)
            return true;
        if (c->X != PX || c->Y != PY || ConnectorOrientation(*c) != Orientation)
            return false;
        const TBDiagObject &owner = *Diag->Object(Block);
        if (owner.State != 2 || !owner.Canvas || Block >= Diag->ObjectsInUse())
            return true;
        TBDiagConnector placed = *c;
        placed.UpdatePosition();
        return placed.X == PX && placed.Y == PY;
    };
    return kept(ObjectStart, ConnectorStart, Line.X1, Line.Y1, Line.orientation1) &&
           kept(ObjectEnd, ConnectorEnd, Line.X2, Line.Y2, Line.orientation2);
}

// The start follows its connector and the end the pointer, with no orientation at the loose end;
// the previous rubber line is wiped only once a route exists.
void TBDiagLink::DrawRubber(int32_t X, int32_t Y)
{
    if (RoutePlaced(Line))
        Erase();
    if (ObjectStart >= 0 && Diag)
        if (const TBDiagConnector *c = Diag->ConnectorOf(ObjectStart, ConnectorStart)) {
            Line.X1 = c->X;
            Line.Y1 = c->Y;
        }
    Line.X2 = X;
    Line.Y2 = Y;
    Line.orientation2 = orNone;
    Line.RouteAndDraw(clBlack);
}

void TBDiagLink::DragSegment(int32_t X, int32_t Y)
{
    // Markers 11 and 12 pass segment 4 and 5, the points PlaceMarkers takes from the route.
    Changed = Line.MoveSegment(DragMarker - 7, SnapToGrid(X), SnapToGrid(Y));
}

// ---- the diagram ----

TBDiag::TBDiag(TCanvas *ACanvas) : Canvas(ACanvas) {}

// Loops use this clamp so a count out of step with the vector never indexes past its end.
int32_t TBDiag::ObjectsInUse() const
{
    return std::clamp<int32_t>(ObjectCount, 0, static_cast<int32_t>(Objects.size()));
}

int32_t TBDiag::LinksInUse() const
{
    return std::clamp<int32_t>(LinkCount, 0, static_cast<int32_t>(Links.size()));
}

TBDiagObject *TBDiag::Object(int32_t i) const
{
    return i >= 0 && size_t(i) < Objects.size() ? Objects[size_t(i)].get() : nullptr;
}

TBDiagLink *TBDiag::Link(int32_t i) const
{
    return i >= 0 && size_t(i) < Links.size() ? Links[size_t(i)].get() : nullptr;
}

TBDiagConnector *TBDiag::ConnectorOf(int32_t Block, int32_t Connector) const
{
    TBDiagObject *o = Object(Block);
    return o ? o->Connector(Connector) : nullptr;
}

// The new block gets its index as Id through AppendObject; highlighting is dropped and EditState
// returns to 0.
void TBDiag::AddObject(int32_t X, int32_t Y, int32_t Kind, const std::string &Text)
{
    AppendObject(std::make_unique<TBDiagObject>(this, X, Y, Kind));
    Objects.back()->Text = Text;
    ForgetHighlight();
    EditState = 0;
}

// A block knows its index from the start: a repaint of it alone (the run's
// marking, a lamp) then redraws the links that touch it.
void TBDiag::AppendObject(std::unique_ptr<TBDiagObject> Block)
{
    Block->Id = static_cast<int32_t>(Objects.size());
    Objects.push_back(std::move(Block));
    ++ObjectCount;
}

// Example: deleting block 2 removes a link 2->4 and turns a link 1->3 into 1->2. Ids are
// renumbered only when a block followed the erased one; j does not advance after a deletion
// because the next link has moved into place j.
void TBDiag::DeleteObject(int32_t i)
{
    if (i < 0 || i >= ObjectCount || size_t(i) >= Objects.size())
        return;
    Objects.erase(Objects.begin() + i);
    --ObjectCount;
    LinksChanged();
    if (size_t(i) < Objects.size())
        for (size_t k = 0; k < Objects.size(); ++k)
            Objects[k]->Id = static_cast<int32_t>(k);
    for (int32_t j = 0; j < LinksInUse();) {
        TBDiagLink &l = *Links[size_t(j)];
        if (l.ObjectStart == i || l.ObjectEnd == i) {
            DeleteLink(j);
            continue;
        }
        if (l.ObjectStart > i)
            --l.ObjectStart;
        if (l.ObjectEnd > i)
            --l.ObjectEnd;
        ++j;
    }
}

// Out-of-range indices are ignored; every later link moves down one index.
void TBDiag::DeleteLink(int32_t i)
{
    if (i < 0 || i >= LinkCount || size_t(i) >= Links.size())
        return;
    Links.erase(Links.begin() + i);
    --LinkCount;
    LinksChanged();
}

// Removes each link with either end on Block at a connector index FirstGone or above;
// SetCaseExits(2) passes 3, so links on connectors 3 and up go.
void TBDiag::DeleteLinksFromConnectors(int32_t Block, int32_t FirstGone)
{
    auto Gone = [&](int32_t Object, int32_t Connector) { return Object == Block && Connector >= FirstGone; };
    for (int32_t j = 0; j < LinksInUse();) {
        const TBDiagLink &l = *Links[size_t(j)];
        if (Gone(l.ObjectStart, l.ConnectorStart) || Gone(l.ObjectEnd, l.ConnectorEnd))
            DeleteLink(j);
        else
            ++j;
    }
}

// Blocks go first, which also drops their links; then the remaining links in state 2 are deleted.
void TBDiag::DeleteSelected()
{
    if (ObjectCount == 0)
        return;
    for (int32_t i = 0; i < ObjectsInUse();) {
        if (Objects[size_t(i)]->State == 2)
            DeleteObject(i);
        else
            ++i;
    }
    for (int32_t j = 0; j < LinksInUse();) {
        if (Links[size_t(j)]->State == 2)
            DeleteLink(j);
        else
            ++j;
    }
}

// Only the start is set; a negative block or a missing connector leaves the line's start at its
// defaults.
void TBDiag::AddLink(int32_t Block, int32_t Connector)
{
    auto link = std::make_unique<TBDiagLink>(this);
    link->ObjectStart = Block;
    link->ConnectorStart = Connector;
    link->Canvas = Canvas;
    link->Line.Canvas = Canvas;
    if (Block >= 0)
        if (const TBDiagConnector *c = ConnectorOf(Block, Connector)) {
            link->Line.X1 = c->X;
            link->Line.Y1 = c->Y;
            link->Line.orientation1 = TBDiagLink::ConnectorOrientation(*c);
        }
    Links.push_back(std::move(link));
    ++LinkCount;
    LinksChanged();
}

// Every block in use goes through SetState, to 2 inside the band and to 0 outside, and gets its
// index as Id; the count of selected blocks is returned.
int32_t TBDiag::SelectInRect()
{
    int32_t selected = 0;
    for (int32_t i = 0; i < ObjectsInUse(); ++i) {
        TBDiagObject &o = *Objects[size_t(i)];
        // Only the top-left corner counts, and the band is taken as stored.
        const bool inside = BandX1 <= o.X && o.X <= BandX2 && BandY1 <= o.Y && o.Y <= BandY2;
        o.SetState(inside ? 2 : 0, i, 0, 0);
        selected += inside;
    }
    return selected;
}

int32_t TBDiag::FindObjectAt(int32_t X, int32_t Y)
{
    // -1 for either coordinate stands for the last stored pointer position.
    if (X == -1)
        X = LastX;
    if (Y == -1)
        Y = LastY;
    int32_t found = -1;
    for (int32_t i = 0; i < ObjectsInUse(); ++i)
        if (Objects[size_t(i)]->HitTest(X, Y))
            found = i; // the last one is painted on top
    return found;
}

// Selection fields are reset to -1 first. Blocks take precedence over links, and with no blocks
// nothing is tested; among links the last one hit wins.
bool TBDiag::HitTestAll(int32_t X, int32_t Y)
{
    if (ObjectCount <= 0)
        return false;
    SelObject = SelConnector = SelMarker = SelLink = HitKind = -1;
    SelObject = FindObjectAt(X, Y);
    if (SelObject >= 0)
        return true;
    for (int32_t j = 0; j < LinksInUse(); ++j)
        if (Links[size_t(j)]->HitTest(X, Y))
            SelLink = j;
    return SelLink >= 0;
}

void TBDiag::ResetConnectorStates()
{
    for (auto &o : Objects)
        o->ResetConnectorStates();
}

void TBDiag::ClearCanvas()
{
    if (!Canvas)
        return;
    Canvas->Brush.Color = ColorFon;
    Canvas->FillRect(0, 0, Canvas->ImageWidth(), Canvas->ImageHeight());
}

// Painting every block with its links and then every link again gives the
// picture this gives. A link that keeps its route paints the same pixels each
// time it is drawn, wiping included, and its last drawing comes after all the
// others: its earlier drawings change no pixel, so it is drawn once, last. A
// link whose route moves wipes the old route wherever that crosses what was
// painted before, so it is still drawn at every place it always was.
void TBDiag::Redraw()
{
    ClearCanvas();
    // Built afresh: a full repaint walks every link anyway, and so it also
    // meets links re-pointed behind the index's back.
    RebuildLinkIndex();
    const int32_t links = LinksInUse();
    // Kept as a member, indexed like the links in use, so that DrawReroutingLinks can read it
    // during the block pass.
    Rerouting.assign(size_t(links), 0);
    bool anyRerouting = false;
    for (int32_t j = 0; j < links; ++j) {
        Rerouting[size_t(j)] = !Links[size_t(j)]->KeepsRoute();
        anyRerouting = anyRerouting || Rerouting[size_t(j)];
    }
    for (int32_t i = 0; i < ObjectsInUse(); ++i) {
        TBDiagObject &o = *Objects[size_t(i)];
        if (!o.Canvas)
            continue;
        o.DrawWithoutLinks();
        if (anyRerouting)
            DrawReroutingLinks(o);
    }
    // Each link is drawn once more after all blocks, so its last drawing lies on top.
    for (int32_t j = 0; j < links; ++j) {
        if (Rerouting[size_t(j)])
            Links[size_t(j)]->Draw();
        else
            Links[size_t(j)]->DrawAsRouted();
    }
}

// The links of a block's own repaint that Redraw still draws there.
void TBDiag::DrawReroutingLinks(TBDiagObject &Block)
{
    // Reads Rerouting, so it is meaningful only inside Redraw after that vector was filled for the
    // current links.
    if (Block.Diag != this || LinkCount < 1 || Block.Id < 0)
        return;
    for (int32_t j : LinksOf(Block.Id))
        if (Rerouting[size_t(j)])
            Links[size_t(j)]->Draw();
}

bool TBDiag::LinkIndexCurrent() const
{
    const TLinkIndex &x = LinkIndex;
    // The index holds for the current links only if it was built for this many links and has one
    // First entry more than there are blocks.
    return x.Valid && x.Indexed == Links.size() && x.First.size() == Objects.size() + 1;
}

// A counting sort: Entries[First[b] .. First[b+1]) lists block b's links in rising link order;
// ends outside the block range are not filed. Example: links 0->1, 1->1 and 2->0 over three blocks
// give First [0, 2, 4, 5] and Entries [0, 2, 0, 1, 2].
void TBDiag::RebuildLinkIndex()
{
    TLinkIndex &x = LinkIndex;
    const int32_t blocks = static_cast<int32_t>(Objects.size());
    x.Indexed = Links.size();
    // Count, then place: a link to its own block counts once.
    auto filed = [&](auto &&File) {
        for (size_t j = 0; j < Links.size(); ++j) {
            const int32_t s = Links[j]->ObjectStart, e = Links[j]->ObjectEnd;
            if (s >= 0 && s < blocks)
                File(s, static_cast<int32_t>(j));
            if (e != s && e >= 0 && e < blocks)
                File(e, static_cast<int32_t>(j));
        }
    };
    x.First.assign(size_t(blocks) + 1, 0);
    // Counting into First[b + 1] lets the prefix sum below leave First[b] at block b's start.
    filed([&](int32_t b, int32_t) { ++x.First[size_t(b) + 1]; });
    for (size_t b = 1; b < x.First.size(); ++b)
        x.First[b] += x.First[b - 1];
    x.Entries.assign(size_t(x.First.back()), 0);
    // next[b] is the slot where block b's following entry is written.
    std::vector<int32_t> next(x.First.begin(), x.First.end() - 1);
    filed([&](int32_t b, int32_t j) { x.Entries[size_t(next[size_t(b)]++)] = j; });
    x.Valid = true;
}

// A negative block gives nothing. A block index past the vector is answered by a scan into Beyond,
// whose span lasts only until the next such call; any returned span points into LinkIndex and ends
// with its next rebuild.
std::span<const int32_t> TBDiag::LinksOf(int32_t Block)
{
    if (Block < 0)
        return {};
    const int32_t inUse = LinksInUse();
    if (size_t(Block) >= Objects.size()) { // no block has that index: only stray links name it
        LinkIndex.Beyond.clear();
        for (int32_t j = 0; j < inUse; ++j)
            if (Links[size_t(j)]->ObjectStart == Block || Links[size_t(j)]->ObjectEnd == Block)
                LinkIndex.Beyond.push_back(j);
        return LinkIndex.Beyond;
    }
    auto lookUp = [&] {
        if (!LinkIndexCurrent())
            RebuildLinkIndex();
        const TLinkIndex &x = LinkIndex;
        const std::span<const int32_t> filed(x.Entries.data() + x.First[size_t(Block)],
                                             x.Entries.data() + x.First[size_t(Block) + 1]);
        // Entries for a block rise with link index, so lower_bound cuts off links at or beyond the
        // in-use count.
        return filed.first(size_t(std::lower_bound(filed.begin(), filed.end(), inUse) - filed.begin()));
    };
    const std::span<const int32_t> found = lookUp();
    // A link re-pointed behind the index's back shows here as one that no
    // longer touches the block.
    const bool current = std::all_of(found.begin(), found.end(), [&](int32_t j) {
        return Links[size_t(j)]->ObjectStart == Block || Links[size_t(j)]->ObjectEnd == Block;
    });
    if (current)
        return found;
    RebuildLinkIndex();
    return lookUp();
}

void TBDiag::Clear()
{
    Objects.clear();
    Links.clear();
    ObjectCount = 0;
    LinkCount = 0;
    LinksChanged();
}

// Capacity only grows; n at or below the current size or capacity changes nothing.
void TBDiag::ReserveObjects(int32_t n)
{
    if (n > 0 && size_t(n) > Objects.size() && size_t(n) > Objects.capacity())
        Objects.reserve(size_t(n));
}

void TBDiag::ReserveLinks(int32_t n)
{
    if (n > 0 && size_t(n) > Links.size() && size_t(n) > Links.capacity())
        Links.reserve(size_t(n));
}
