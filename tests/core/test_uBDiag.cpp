#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "FakeCoreUI.h"
#include "FakePicture.h"
#include "RecordingCanvas.h"
#include "uBDiag.h"

namespace {

struct Conn {
    uint8_t H, V;
    int32_t DX;
    bool operator==(const Conn &) const = default;
};

std::vector<Conn> Layout(const TBDiagObject &o)
{
    std::vector<Conn> out;
    for (const auto &c : o.Connectors)
        out.push_back({c.HorizontalAnchor, c.VerticalAnchor, c.DX});
    return out;
}

// A diagram of blocks placed at the given points, all of one kind.
struct Fixture {
    TBDiag Diag;
    explicit Fixture(std::vector<std::pair<int, int>> At, int32_t Kind = bkCalculation, TCanvas *Canvas = nullptr)
        : Diag(Canvas)
    {
        for (auto [x, y] : At) {
            Diag.AddObject(x, y, Kind, "b");
            Diag.Objects.back()->UpdateGeometry(); // as after the first hover
        }
    }
    // A link from connector cs of block s to connector ce of block e.
    TBDiagLink &Link(int32_t s, int32_t cs, int32_t e, int32_t ce)
    {
        Diag.AddLink(s, cs);
        TBDiagLink &l = *Diag.Links.back();
        l.ObjectEnd = e;
        l.ConnectorEnd = ce;
        return l;
    }
};

const std::vector<Conn> Terminal = {{1, 2, 0}, {1, 3, 0}};
const std::vector<Conn> Decision = {{1, 2, 0}, {1, 3, 0}, {3, 1, 0}, {2, 1, 0}};
const std::vector<Conn> Regular = {{1, 2, 0}, {1, 3, 0}, {2, 1, 0}, {3, 1, 0}};
const std::vector<Conn> CaseExits = {{1, 2, 0}, {0, 3, 20}, {0, 3, 40}, {0, 3, 60}};

} // namespace

TEST(BlockKinds, EveryKindIsBuiltFromTheTable)
{
    struct Case {
        int32_t Kind, W, H;
        std::vector<Conn> Connectors;
        std::vector<std::string> IntStr, VisStr;
    };
    const std::vector<std::string> valve = {"server", "Tag1", "1", "Tag2", "1"};
    const std::vector<Case> cases = {
        {0, 20, 10, {}, {}, {}},
        {11, 100, 30, Terminal, {}, {}},
        {12, 100, 30, Terminal, {}, {}},
        {13, 100, 30, Terminal, {}, {}},
        {21, 100, 80, Decision, {}, {}},
        {22, 80, 30, CaseExits, {"a", "3", "0", "1", "2"}, {}},
        {31, 100, 50, Regular, {}, {}},
        {32, 100, 50, Regular, {}, {}},
        {41, 100, 60, Regular, {}, {}},
        {42, 100, 60, Regular, {}, {}},
        {43, 100, 60, Regular, {}, {"OPC", "ввод"}},
        {44, 100, 60, Regular, {}, {"OPC", "вывод"}},
        {45, 100, 60, Regular, {}, {}},
        {51, 100, 100, {}, {}, {}},
        {52, 100, 30, {}, {}, {}},
        {53, 100, 30, {}, {}, {}},
        {54, 30, 30, {}, {"a", "255", "10", "65535", "1", "65280", "-1", "1674448", "-10", "10485760"}, {}},
        {55, 100, 30, {}, {"a", "default", "0", "536870912", "true"}, {}},
        {61, 60, 60, Decision, {}, {}},
        {62, 50, 50, Regular, {}, {}},
        {71, 140, 50, Regular, valve, {}},
        {72, 140, 50, Regular, valve, {}},
        {73, 140, 50, Regular, valve, {}},
        {40, 0, 0, {}, {}, {}}, // not in the table
    };
    TBDiag diag;
    for (const Case &c : cases) {
        TBDiagObject o(&diag, 7, 9, c.Kind);
        EXPECT_EQ(o.Width, c.W) << c.Kind;
        EXPECT_EQ(o.Height, c.H) << c.Kind;
        EXPECT_EQ(Layout(o), c.Connectors) << c.Kind;
        EXPECT_EQ(o.ConnectorCount, static_cast<int32_t>(c.Connectors.size())) << c.Kind;
        EXPECT_EQ(o.IntStr, c.IntStr) << c.Kind;
        EXPECT_EQ(o.VisStr, c.VisStr) << c.Kind;
        EXPECT_EQ(o.Id, -1);
        EXPECT_EQ(o.Typ2, 1);
        EXPECT_EQ(o.Delay, 10);
        EXPECT_EQ(o.SpecialInt, -1);
        EXPECT_TRUE(o.Text.empty());
        for (int k = 1; k <= 8; ++k) {
            EXPECT_EQ(o.Marker(k).Kind, k);
            EXPECT_EQ(o.Marker(k).X, 0); // placed only when first used
        }
        if (FindBlockKind(c.Kind)) {
            EXPECT_EQ(FindBlockKind(c.Kind)->Width, c.W);
        }
    }
    EXPECT_EQ(FindBlockKind(40), nullptr);
    EXPECT_STREQ(FindBlockKind(61)->Caption, "10 c");
}

TEST(BlockKinds, IndicatorTakesTheBackgroundOfItsCreation)
{
    const TColor saved = ColorFon;
    ColorFon = 0x123456;
    TBDiag diag;
    diag.AddObject(1, 1, bkIndicator, "XXXX.X");
    diag.AddObject(1, 1, bkCalculation, "x");
    ColorFon = saved;
    EXPECT_EQ(diag.Objects[0]->Color, 0x123456);
    EXPECT_EQ(diag.Objects[1]->Color, ColorDefault);
}

TEST(BlockKinds, EveryPictureBlockHasAControlOfItsOwnThatGoesWithIt)
{
    TFakePictureMaker pictures;
    TBDiag diag;
    diag.AddObject(1, 1, bkPicture, "p.png");
    EXPECT_EQ(diag.Objects[0]->Image, nullptr); // no user interface, no control
    TFakeCoreUI ui;
    ui.MakePicture = std::ref(pictures);
    diag.AddObject(1, 1, bkPicture, "a.png");
    diag.AddObject(1, 1, bkCalculation, "x");
    diag.AddObject(1, 1, bkPicture, "b.png");
    ASSERT_EQ(pictures.Made.size(), 2u);
    EXPECT_EQ(diag.Objects[1]->Image.get(), pictures.Made[0]);
    EXPECT_EQ(diag.Objects[2]->Image, nullptr);
    EXPECT_EQ(diag.Objects[3]->Image.get(), pictures.Made[1]);
    EXPECT_EQ(pictures.Made[0]->Fitting, 3);
    EXPECT_EQ(pictures.Made[1]->Fitting, 3);

    diag.DeleteObject(1);
    EXPECT_EQ(pictures.Freed, 1);
    EXPECT_EQ(diag.Objects[2]->Image.get(), pictures.Made[1]);
    diag.Clear();
    EXPECT_EQ(pictures.Freed, 2);
}

TEST(Diagram, AddObjectSetsTextCountIdAndIdle)
{
    TBDiag diag;
    EXPECT_EQ(diag.Name, "Диаграмма");
    EXPECT_EQ(diag.Order, -1);
    diag.EditState = 30;
    diag.AddObject(1, 1, bkStart, "Начало");
    EXPECT_EQ(diag.ObjectCount, 1);
    EXPECT_EQ(diag.Objects[0]->Text, "Начало");
    EXPECT_EQ(diag.EditState, 0);
    // Every block knows its index at once, whether added or read from a file.
    diag.AddObject(1, 1, bkEnd, "Конец");
    diag.AppendObject(std::make_unique<TBDiagObject>(&diag, -1, -1, bkNone));
    diag.EditState = 31;
    diag.AppendObject(std::make_unique<TBDiagObject>(&diag, -1, -1, bkNone));
    EXPECT_EQ(diag.ObjectCount, 4);
    EXPECT_EQ(diag.EditState, 31); // only the editor's adding ends a run
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(diag.Objects[size_t(i)]->Id, i);
}

TEST(SnapToGrid, TiesGoToEven)
{
    const std::vector<std::pair<int32_t, int32_t>> cases = {{4, 0},   {5, 0},     {6, 10},   {15, 20},
                                                             {25, 20}, {-5, 0},    {-15, -20}, {-16, -20},
                                                             {0, 0},   {INT32_MAX, INT32_MAX}};
    for (auto [v, want] : cases)
        EXPECT_EQ(SnapToGrid(v), want) << v;
}

TEST(DeleteObject, RenumbersIdsAndLinks)
{
    Fixture f({{0, 0}, {0, 100}, {0, 200}, {0, 300}});
    for (int i = 0; i < 4; ++i)
        f.Diag.Objects[i]->Id = 7; // stale ids show who was renumbered
    f.Link(0, 1, 1, 0); // 0: touches the deleted block
    f.Link(1, 1, 2, 0); // 1: touches it too
    f.Link(2, 1, 3, 0); // 2: above it
    f.Link(3, 2, -1, -1); // 3: unconnected end stays -1
    f.Diag.DeleteObject(1);
    ASSERT_EQ(f.Diag.ObjectCount, 3);
    ASSERT_EQ(f.Diag.Objects.size(), 3u);
    EXPECT_EQ(f.Diag.Objects[0]->Id, 0);
    EXPECT_EQ(f.Diag.Objects[2]->Id, 2);
    EXPECT_EQ(f.Diag.Objects[1]->Y, 200);
    ASSERT_EQ(f.Diag.LinkCount, 2);
    EXPECT_EQ(f.Diag.Links[0]->ObjectStart, 1);
    EXPECT_EQ(f.Diag.Links[0]->ObjectEnd, 2);
    EXPECT_EQ(f.Diag.Links[0]->ConnectorStart, 1); // connector indices unchanged
    EXPECT_EQ(f.Diag.Links[1]->ObjectStart, 2);
    EXPECT_EQ(f.Diag.Links[1]->ObjectEnd, -1);
}

TEST(DeleteObject, LastBlockKeepsOtherIdsAndOutOfRangeIsIgnored)
{
    Fixture f({{0, 0}, {0, 100}, {0, 200}});
    for (auto &o : f.Diag.Objects)
        o->Id = 9;
    f.Diag.DeleteObject(2);
    EXPECT_EQ(f.Diag.Objects[0]->Id, 9);
    f.Diag.DeleteObject(2);
    f.Diag.DeleteObject(-1);
    f.Diag.DeleteLink(0);
    EXPECT_EQ(f.Diag.ObjectCount, 2);
    f.Diag.DeleteObject(0);
    EXPECT_EQ(f.Diag.Objects[0]->Id, 0);
}

TEST(DeleteObject, DriftedCountsNeverReachPastTheLists)
{
    Fixture f({{0, 0}, {0, 100}});
    f.Link(0, 1, 1, 0);
    f.Diag.ObjectCount = 5; // as a damaged file could state
    f.Diag.LinkCount = 4;
    f.Diag.DeleteObject(3);
    f.Diag.DeleteLink(2);
    EXPECT_EQ(f.Diag.Objects.size(), 2u);
    f.Diag.DeleteObject(0);
    EXPECT_EQ(f.Diag.Links.size(), 0u);
    f.Diag.Redraw();
    EXPECT_EQ(f.Diag.FindObjectAt(10, 110), 0);
}

TEST(DeleteSelected, BlocksThenLinks)
{
    Fixture f({{0, 0}, {0, 100}, {0, 200}});
    f.Link(0, 1, 1, 0);
    f.Link(1, 1, 2, 0);
    f.Link(0, 3, 2, 3);
    f.Diag.Objects[0]->State = 2;
    f.Diag.Links[1]->State = 2;
    f.Diag.DeleteSelected();
    ASSERT_EQ(f.Diag.ObjectCount, 2);
    ASSERT_EQ(f.Diag.LinkCount, 0); // two went with block 0, the selected one by itself
}

TEST(DeleteSelected, NothingWithoutBlocks)
{
    TBDiag diag;
    diag.AddLink(-1, -1);
    diag.Links[0]->State = 2;
    diag.DeleteSelected();
    EXPECT_EQ(diag.LinkCount, 1);
}

TEST(SelectInRect, OnlyTopLeftCornerAndBandAsStored)
{
    Fixture f({{50, 50}, {150, 150}, {300, 300}});
    f.Diag.BandX1 = 50;
    f.Diag.BandY1 = 40;
    f.Diag.BandX2 = 150;
    f.Diag.BandY2 = 150;
    EXPECT_EQ(f.Diag.SelectInRect(), 2); // edges included, rest of the block may stick out
    EXPECT_EQ(f.Diag.Objects[0]->State, 2);
    EXPECT_EQ(f.Diag.Objects[1]->State, 2);
    EXPECT_EQ(f.Diag.Objects[2]->State, 0);
    EXPECT_EQ(f.Diag.Objects[2]->Id, 2);
    std::swap(f.Diag.BandX1, f.Diag.BandX2); // drawn from lower right to upper left
    std::swap(f.Diag.BandY1, f.Diag.BandY2);
    EXPECT_EQ(f.Diag.SelectInRect(), 0);
    EXPECT_EQ(f.Diag.Objects[0]->State, 0);
    TBDiag empty;
    EXPECT_EQ(empty.SelectInRect(), 0);
}

TEST(HitTest, BlockHandleAndConnectorPrecedence)
{
    Fixture f({{100, 100}}); // 100 x 50 regular block
    TBDiag &d = f.Diag;
    struct Case {
        int32_t X, Y;
        bool Hit;
        int32_t HitKind, SelMarker, SelConnector;
    };
    const std::vector<Case> cases = {
        {130, 125, true, 1, -1, -1},  // body
        {100, 100, true, 2, 1, -1},   // NW handle
        {110, 110, true, 2, 1, -1},   // handle square reaches GridStep
        {200, 150, true, 2, 5, -1},   // SE handle
        {150, 100, true, 3, 2, 0},    // top connector beats the N handle
        {150, 150, true, 3, 6, 1},    // bottom connector
        {103, 125, true, 3, 8, 2},    // left connector: only its inside half counts
        {97, 125, false, -1, -1, -1}, // outside the block although in the connector square
        {201, 125, false, -1, -1, -1},
    };
    for (const Case &c : cases) {
        d.SelMarker = d.SelConnector = d.HitKind = -1;
        EXPECT_EQ(d.Objects[0]->HitTest(c.X, c.Y), c.Hit) << c.X << "," << c.Y;
        EXPECT_EQ(d.HitKind, c.HitKind) << c.X << "," << c.Y;
        EXPECT_EQ(d.SelMarker, c.SelMarker) << c.X << "," << c.Y;
        EXPECT_EQ(d.SelConnector, c.SelConnector) << c.X << "," << c.Y;
    }
}

TEST(HitTest, FindObjectAtTakesTheLastAndLastPosition)
{
    Fixture f({{0, 0}, {50, 0}});
    EXPECT_EQ(f.Diag.FindObjectAt(60, 10), 1);
    EXPECT_EQ(f.Diag.FindObjectAt(10, 10), 0);
    EXPECT_EQ(f.Diag.FindObjectAt(500, 10), -1);
    f.Diag.LastX = 60;
    EXPECT_EQ(f.Diag.FindObjectAt(-1, 5), 1);
    f.Diag.LastY = 500;
    EXPECT_EQ(f.Diag.FindObjectAt(-1, -1), -1);
}

TEST(HitTest, UnknownKindIsHitAtItsPoint)
{
    Fixture f({{40, 40}}, 40);
    EXPECT_EQ(f.Diag.FindObjectAt(40, 40), 0);
    EXPECT_EQ(f.Diag.FindObjectAt(41, 40), -1);
}

TEST(HitTestAll, BlocksBeforeLinksAndHandlesOfLinks)
{
    Fixture f({{0, 0}, {200, 200}}, bkCalculation);
    f.Link(0, 1, 1, 0); // bottom (50,50) to top (250,200): horizontal split at y 125
    f.Diag.Redraw();    // places the route and the link handles
    TBDiag &d = f.Diag;
    EXPECT_TRUE(d.HitTestAll(150, 125));
    EXPECT_EQ(d.SelLink, 0);
    EXPECT_EQ(d.SelObject, -1);
    EXPECT_EQ(d.HitKind, 4);
    EXPECT_TRUE(d.HitTestAll(52, 128)); // first link handle at (50,125)
    EXPECT_EQ(d.SelMarker, 11);
    EXPECT_EQ(d.HitKind, 2);
    EXPECT_TRUE(d.HitTestAll(245, 120));
    EXPECT_EQ(d.SelMarker, 12);
    EXPECT_TRUE(d.HitTestAll(20, 20));
    EXPECT_EQ(d.SelObject, 0);
    EXPECT_EQ(d.SelLink, -1);
    EXPECT_FALSE(d.HitTestAll(600, 600));
    EXPECT_EQ(d.HitKind, -1);
    TBDiag empty;
    empty.SelObject = 3;
    EXPECT_FALSE(empty.HitTestAll(0, 0));
    EXPECT_EQ(empty.SelObject, 3); // nothing touched without blocks
}

TEST(AddLink, StartsAtTheConnectorAsLastComputed)
{
    Fixture f({{100, 100}});
    f.Diag.AddLink(0, 3); // right middle
    const TBDiagLink &l = *f.Diag.Links[0];
    EXPECT_EQ(f.Diag.LinkCount, 1);
    EXPECT_EQ(l.Line.X1, 200);
    EXPECT_EQ(l.Line.Y1, 125);
    EXPECT_EQ(l.Line.orientation1, orRight);
    EXPECT_EQ(l.ObjectEnd, -1);
    f.Diag.AddLink(-1, 0);
    EXPECT_EQ(f.Diag.Links[1]->Line.X1, 0);
    f.Diag.AddLink(0, 9); // no such connector: no start position
    EXPECT_EQ(f.Diag.Links[2]->Line.X1, 0);
}

TEST(Connector, OrientationVerticalAnchorFirst)
{
    const std::vector<std::tuple<uint8_t, uint8_t, int32_t>> cases = {
        {3, 3, orDown}, {2, 3, orUp}, {1, 3, orRight}, {1, 2, orLeft}, {0, 0, orNone}, {1, 1, orNone}, {7, 9, orNone}};
    for (auto [v, h, want] : cases) {
        TBDiagConnector c;
        c.VerticalAnchor = v;
        c.HorizontalAnchor = h;
        EXPECT_EQ(TBDiagLink::ConnectorOrientation(c), want) << int(v) << "," << int(h);
    }
}

TEST(Connector, PositionFollowsAnchors)
{
    TBDiag diag;
    TBDiagObject o(&diag, 10, 20, bkCase); // 80 x 30
    o.Width = 81;
    o.Connectors[0].VerticalAnchor = 0;
    o.Connectors[0].DY = -4;
    o.Connectors[1].VerticalAnchor = 9; // unknown: Y kept
    o.Connectors[1].Y = 77;
    o.UpdateGeometry();
    EXPECT_EQ(o.Connectors[0].X, 50); // 81 div 2 = 40
    EXPECT_EQ(o.Connectors[0].Y, 16);
    EXPECT_EQ(o.Connectors[1].X, 30);
    EXPECT_EQ(o.Connectors[1].Y, 77);
    EXPECT_EQ(o.Connectors[3].X, 70);
    EXPECT_EQ(o.Connectors[3].Y, 50);
    EXPECT_EQ(o.Marker(4).X, 91);
    EXPECT_EQ(o.Marker(4).Y, 35);
}

TEST(SetState, EffectsPerState)
{
    Fixture f({{100, 100}});
    TBDiagObject &o = *f.Diag.Objects[0];
    o.Connectors[1].State = 6;
    o.SetState(5, -1, 0, 0);
    EXPECT_EQ(o.State, 0);
    EXPECT_EQ(o.Connectors[1].State, 6); // 5 keeps connector states
    EXPECT_EQ(o.Id, 0);                  // -1 keeps the Id
    o.SetState(3, 4, 117, 103);
    EXPECT_EQ(o.Id, 4);
    EXPECT_EQ(o.DragDX, 17);
    EXPECT_EQ(o.DragDY, 3);
    f.Diag.SelMarker = 5;
    o.SetState(4, -1, 0, 0);
    EXPECT_EQ(o.ResizeMarker, 5);
    o.SetState(0, -1, 0, 0);
    EXPECT_EQ(o.Connectors[1].State, 0);
}

TEST(LinkDraw, ReattachesReroutesAndDrawsByState)
{
    TRecordingCanvas canvas;
    Fixture f({{0, 0}, {200, 200}}, bkCalculation, &canvas);
    TBDiagLink &l = f.Link(0, 1, 1, 0);
    canvas.ClearCalls();
    l.Draw();
    // Never placed: nothing to wipe; routed and drawn black.
    auto lines = canvas.Ops();
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(canvas.Calls[0].Pen.Color, clBlack);
    EXPECT_EQ(lines,
              (std::vector<std::string>{"MoveTo(50,50)", "LineTo(50,60)", "LineTo(50,125)", "LineTo(250,125)",
                                        "LineTo(250,190)", "LineTo(250,200)", "MoveTo(244,194)", "LineTo(250,200)",
                                        "LineTo(256,194)"}));
    EXPECT_EQ(l.Marker1.X, 50);
    EXPECT_EQ(l.Marker2.X, 250);
    // Placed: the old route is wiped in the background colour first.
    canvas.ClearCalls();
    l.Draw();
    ASSERT_EQ(canvas.Calls.size(), 18u);
    EXPECT_EQ(canvas.Calls[0].Str(), "MoveTo(50,50)");
    EXPECT_EQ(canvas.Calls[8].Pen.Color, ColorFon);
    EXPECT_EQ(canvas.Calls[9].Pen.Color, clBlack);

    // A dragged segment stays until a connector moves.
    l.Line.MoveSegment(4, 50, 150);
    l.Draw();
    EXPECT_EQ(l.Line.Y4, 150);
    f.Diag.Objects[1]->X = 300;
    f.Diag.Objects[1]->UpdateGeometry();
    l.Draw();
    EXPECT_EQ(l.Line.Y4, 125);
    EXPECT_EQ(l.Line.X2, 350);

    // Red with both handles in states 2-4, red alone in 5, wiped only otherwise.
    for (int32_t s : {2, 5, 9}) {
        canvas.ClearCalls();
        l.State = s;
        l.Draw();
        const auto fills = canvas.Ops("FillRect");
        EXPECT_EQ(fills.size(), s == 2 ? 2u : 0u) << s;
        EXPECT_EQ(canvas.Calls.back().Pen.Color, s == 9 ? ColorFon : clRed) << s;
    }
}

TEST(LinkDraw, MissingBlocksOrConnectorsCountAsUnattached)
{
    TRecordingCanvas canvas;
    Fixture f({{0, 0}}, bkCalculation, &canvas);
    TBDiagLink &l = f.Link(0, 1, 0, 0);
    l.Line.X1 = 5;
    l.Line.Y1 = 6;
    l.Line.X2 = 300;
    l.Line.Y2 = 400;
    l.ObjectStart = 7;    // no such block (from a file, or a deleted one)
    l.ConnectorEnd = 12;  // no such connector on block 0
    l.Draw();
    EXPECT_EQ(l.Line.X1, 5);
    EXPECT_EQ(l.Line.Y2, 400);
    f.Diag.Objects[0]->ClearConnectors(); // a case block rebuilt with fewer exits
    l.ObjectStart = 0;
    l.DrawRubber(30, 40);
    EXPECT_EQ(l.Line.X1, 5);
    EXPECT_EQ(l.Line.X2, 30);
    f.Diag.Objects[0]->SetState(2, 0, 0, 0); // repaints the block and its links
    f.Diag.Redraw(); // every link end still unattached, drawn at its stored points
    EXPECT_EQ(l.Line.X1, 5);
}

TEST(LinkSetState, HandlesWipedAndDragMarkerTaken)
{
    TRecordingCanvas canvas;
    Fixture f({{0, 0}, {200, 200}}, bkCalculation, &canvas);
    TBDiagLink &l = f.Link(0, 1, 1, 0);
    f.Diag.SelMarker = 12;
    l.SetState(4);
    EXPECT_EQ(l.DragMarker, 12);
    canvas.ClearCalls();
    l.SetState(0);
    // Both handles are wiped with centred squares in the background colour.
    ASSERT_GE(canvas.Calls.size(), 2u);
    EXPECT_EQ(canvas.Calls[0].Op, "Rectangle");
    EXPECT_EQ(canvas.Calls[0].Brush.Color, ColorFon);
    EXPECT_EQ(canvas.Calls[1].Op, "Rectangle");
    EXPECT_EQ(canvas.Pen.Color, clBlack);
}

TEST(Redraw, ClearsThenBlocksThenLinks)
{
    TRecordingCanvas canvas;
    canvas.Width = 640;
    canvas.Height = 480;
    Fixture f({{0, 0}, {200, 200}}, bkCalculation, &canvas);
    f.Link(0, 1, 1, 0);
    f.Diag.Redraw();
    EXPECT_EQ(canvas.Calls[0].Str(), "FillRect(0,0,640,480)");
    EXPECT_EQ(canvas.Calls[0].Brush.Color, ColorFon);
    // The links come last, over every block.
    EXPECT_EQ(canvas.Calls.back().Str(), "LineTo(256,194)");
    TBDiag blind;
    blind.AddObject(1, 1, bkStart, "s");
    blind.Redraw(); // no canvas: nothing drawn, nothing broken
}

namespace {

size_t CountOf(const std::vector<std::string> &All, const std::string &One)
{
    return size_t(std::count(All.begin(), All.end(), One));
}

} // namespace

// A full repaint paints each block, then each link once, when no route moves;
// a link whose end moved is still drawn at each of its blocks and last, each
// time wiping the route it had.
TEST(Redraw, EachLinkOnceUnlessItsRouteMoves)
{
    TRecordingCanvas canvas;
    Fixture f({{0, 0}, {200, 200}, {0, 400}}, bkCalculation, &canvas);
    f.Link(0, 1, 1, 0);
    f.Link(1, 1, 2, 0);
    f.Diag.Redraw(); // places both routes
    canvas.ClearCalls();
    f.Diag.Redraw();
    // Each drawing of a link reaches its end twice: the route, then the arrowhead.
    const std::string arrow1 = "LineTo(250,200)", arrow2 = "LineTo(50,400)";
    EXPECT_EQ(CountOf(canvas.Ops("LineTo"), arrow1), 2u);
    EXPECT_EQ(CountOf(canvas.Ops("LineTo"), arrow2), 2u);
    EXPECT_EQ(canvas.Calls.back().Pen.Color, clBlack);
    for (const TCanvasCall &c : canvas.Calls) {
        if (c.Op == "LineTo") {
            EXPECT_NE(c.Pen.Color, ColorFon) << "no route wiped: " << c.Str();
        }
    }

    f.Diag.Objects[2]->X += 100; // link 1's end moved: it is drawn at blocks 1 and 2 and last
    f.Diag.Objects[2]->UpdateGeometry();
    canvas.ClearCalls();
    f.Diag.Redraw();
    EXPECT_EQ(CountOf(canvas.Ops("LineTo"), arrow1), 2u);
    // Three drawings of the new route, the second and third wiping it first.
    EXPECT_EQ(CountOf(canvas.Ops("LineTo"), "LineTo(150,400)"), 5u * 2u);
    EXPECT_EQ(CountOf(canvas.Ops("LineTo"), arrow2), 2u); // its old route wiped once, then no more
    EXPECT_EQ(f.Diag.Links[1]->Line.X2, 150);
}

TEST(LinksOf, FollowsTheLinksThroughEveryChange)
{
    Fixture f({{0, 0}, {0, 100}, {0, 200}, {0, 300}});
    auto of = [&](int32_t b) {
        const auto s = f.Diag.LinksOf(b);
        return std::vector<int32_t>(s.begin(), s.end());
    };
    using V = std::vector<int32_t>;
    f.Link(0, 1, 1, 0);   // 0
    f.Link(1, 1, 2, 0);   // 1
    f.Link(2, 2, 2, 3);   // 2: to its own block, listed once
    f.Link(3, 1, -1, -1); // 3
    f.Link(1, 3, 3, 2);   // 4
    EXPECT_EQ(of(0), V({0}));
    EXPECT_EQ(of(1), V({0, 1, 4}));
    EXPECT_EQ(of(2), V({1, 2}));
    EXPECT_EQ(of(3), V({3, 4}));
    EXPECT_EQ(of(-1), V());
    f.Diag.LinkCount = 4; // links past the count are not in use
    EXPECT_EQ(of(1), V({0, 1}));
    f.Diag.LinkCount = 5;

    f.Diag.DeleteObject(1); // links 0, 1 and 4 go, the others shift down
    EXPECT_EQ(of(1), V({0}));
    EXPECT_EQ(of(2), V({1}));

    f.Diag.Links[1]->ObjectStart = 0; // re-pointed away behind the index's back
    EXPECT_EQ(of(2), V());
    f.Diag.Links[0]->ObjectEnd = 2; // and towards a block: told
    f.Diag.LinksChanged();
    EXPECT_EQ(of(2), V({0}));
    EXPECT_EQ(of(0), V({1}));

    f.Diag.Links[1]->ObjectEnd = 7; // a block past the list: found all the same
    EXPECT_EQ(of(7), V({1}));

    f.Diag.AddLink(0, 0); // the editor ending a new link on block 2's top connector
    EXPECT_EQ(of(2), V({0}));
    f.Diag.NewLink = 2;
    f.Diag.EditState = 4;
    f.Diag.MouseUp(50, 300);
    EXPECT_EQ(f.Diag.Links[2]->ObjectEnd, 2);
    EXPECT_EQ(of(2), V({0, 2}));
}

TEST(CaseExits, TheLimitKeepsExitsAConnectorApartUpToTheWidestDiagram)
{
    // What the spreading rule gives: N exits fit while Width / (N + 1),
    // rounded ties to even, is at least a connector's diameter.
    auto fits = [](int32_t Width) {
        int32_t n = 0;
        while (n < Width && std::nearbyint(double(Width) / (n + 2)) >= 2 * ConnectorRadius)
            ++n;
        return n;
    };
    for (int32_t w = -5; w <= 3000; ++w)
        ASSERT_EQ(CaseExitLimit(w), fits(w)) << w;
    EXPECT_EQ(CaseExitLimit(80), 5);
    EXPECT_EQ(MaxCaseExits, fits(MaxDiagramWidth));
    // A width no diagram shows holds no more than the widest one.
    for (int32_t w : {MaxDiagramWidth + 1, 1'000'000, INT32_MAX})
        EXPECT_EQ(CaseExitLimit(w), MaxCaseExits) << w;
}

TEST(CaseExits, SetCaseExitsSpreadsTheExitsAndRefusesBeyondTheLimit)
{
    TBDiag D;
    D.AddObject(0, 0, bkCase, "Case");
    TBDiagObject &B = *D.Objects.back();
    B.Width = 90;
    B.SetCaseExits(3);
    EXPECT_EQ(Layout(B), (std::vector<Conn>{{1, 2, 0}, {0, 3, 22}, {0, 3, 44}, {0, 3, 66}}));
    EXPECT_EQ(B.ConnectorCount, 4);
    EXPECT_EQ(B.Connectors[3].X, 66);

    for (int32_t n : {0, -1, MaxCaseExits + 1, INT32_MAX}) {
        B.SetCaseExits(n);
        EXPECT_EQ(B.ConnectorCount, 4) << n;
    }
    // The widest width a file can hold spreads the most exits without overflow.
    B.Width = INT32_MAX;
    B.SetCaseExits(MaxCaseExits);
    ASSERT_EQ(B.ConnectorCount, MaxCaseExits + 1);
    for (int32_t i = 2; i <= MaxCaseExits; ++i)
        ASSERT_GT(B.Connectors[size_t(i)].DX, B.Connectors[size_t(i) - 1].DX) << i;
}

// Links of exits that go would be drawn from nowhere, saved with a connector
// the block lacks and could never be selected: they go with their exits,
// whichever end they have there, and the links of the other exits stay.
TEST(CaseExits, FewerExitsDeleteTheLinksOfTheExitsThatGo)
{
    Fixture f({{0, 0}, {0, 200}, {200, 200}});
    TBDiagObject &Case = *f.Diag.Objects[0];
    Case.Kind = bkCase;
    Case.Width = 120;
    Case.SetCaseExits(4);
    f.Link(0, 1, 1, 0);  // exit 1: stays
    f.Link(0, 3, 2, 0);  // exit 3: goes
    f.Link(1, 1, 0, 4);  // ends at exit 4: goes
    f.Link(2, 1, 0, 0);  // the entry: stays
    f.Link(0, 2, -1, -1); // exit 2, not attached yet: stays
    f.Link(1, 2, 2, 3);  // other blocks' connector 3: stays
    Case.SetCaseExits(2);
    EXPECT_EQ(Case.ConnectorCount, 3);
    ASSERT_EQ(f.Diag.LinkCount, 4);
    ASSERT_EQ(f.Diag.Links.size(), 4u);
    auto Ends = [&](size_t I) {
        const TBDiagLink &L = *f.Diag.Links[I];
        return std::vector<int32_t>{L.ObjectStart, L.ConnectorStart, L.ObjectEnd, L.ConnectorEnd};
    };
    EXPECT_EQ(Ends(0), (std::vector<int32_t>{0, 1, 1, 0}));
    EXPECT_EQ(Ends(1), (std::vector<int32_t>{2, 1, 0, 0}));
    EXPECT_EQ(Ends(2), (std::vector<int32_t>{0, 2, -1, -1}));
    EXPECT_EQ(Ends(3), (std::vector<int32_t>{1, 2, 2, 3}));
    ASSERT_EQ(f.Diag.LinksOf(0).size(), 3u);

    // More exits, or the same number, keep every link.
    Case.SetCaseExits(5);
    Case.SetCaseExits(5);
    EXPECT_EQ(f.Diag.LinkCount, 4);
    // A block of no diagram has no links to lose.
    TBDiagObject Loose(nullptr, 0, 0, bkCase);
    Loose.SetCaseExits(3);
    Loose.SetCaseExits(1);
    EXPECT_EQ(Loose.ConnectorCount, 2);
}
