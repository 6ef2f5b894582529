#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "uBDiag.h"

namespace {

// One editor event and the EditState expected after it: 'd' press, 'm' move,
// 'u' release, 'l' the pointer leaving the diagram, 'k' key (X is the key
// code), 'c' CancelEdit.
struct Step {
    char Op;
    int32_t X, Y;
    int32_t EditState;
};

struct Editor {
    TRecordingCanvas Canvas;
    TBDiag Diag{&Canvas};

    TBDiagObject &Add(int32_t X, int32_t Y, int32_t Kind = bkCalculation)
    {
        Diag.AddObject(X, Y, Kind, "b");
        return *Diag.Objects.back();
    }
    TBDiagObject &Block(int i) { return *Diag.Objects[size_t(i)]; }

    void Run(const std::vector<Step> &Steps)
    {
        int n = 0;
        for (const Step &s : Steps) {
            switch (s.Op) {
            case 'd': Diag.MouseDown(s.X, s.Y); break;
            case 'm': Diag.MouseMove(s.X, s.Y); break;
            case 'u': Diag.MouseUp(s.X, s.Y); break;
            case 'l': Diag.MouseLeave(); break;
            case 'k': Diag.KeyDown(static_cast<uint16_t>(s.X)); break;
            case 'c': Diag.CancelEdit(); break;
            }
            ASSERT_EQ(Diag.EditState, s.EditState) << "step " << n << " '" << s.Op << "' " << s.X << "," << s.Y;
            ++n;
        }
    }
};

} // namespace

TEST(Editor, NothingHappensWithoutBlocks)
{
    Editor e;
    e.Run({{'m', 50, 60, 0}, {'d', 50, 60, 0}, {'m', 90, 90, 0}, {'u', 90, 90, 0}});
    EXPECT_EQ(e.Diag.LastX, 0);
    EXPECT_EQ(e.Diag.BandX1, -1);
    EXPECT_TRUE(e.Canvas.Calls.empty());
}

TEST(Editor, HoverShowsBlockHandleAndConnectorCursors)
{
    Editor e;
    e.Add(100, 100, bkComment); // 100 x 30, no connectors
    e.Add(300, 100);            // 100 x 50 with connectors
    struct Case {
        int32_t X, Y, State, Cursor;
    };
    const std::vector<Case> path = {
        {150, 115, 1, crDrag},     // enters block 0's body
        {101, 101, 1, crSizeNWSE}, // NW handle
        {150, 101, 1, crSizeNS},   // N handle
        {199, 101, 1, crSizeNESW}, // NE handle
        {199, 115, 1, crSizeWE},   // E handle
        {250, 115, 0, crArrow},    // leaves it
        {350, 101, 1, crHandPoint}, // block 1's top connector
    };
    for (const Case &c : path) {
        e.Diag.MouseMove(c.X, c.Y);
        EXPECT_EQ(e.Diag.EditState, c.State) << c.X << "," << c.Y;
        EXPECT_EQ(e.Canvas.Cursor, c.Cursor) << c.X << "," << c.Y;
        EXPECT_EQ(e.Diag.LastX, c.X);
    }
    EXPECT_EQ(e.Block(0).State, 0);
    EXPECT_EQ(e.Block(1).State, 2);
    EXPECT_EQ(e.Block(1).Connectors[0].State, 1);
    e.Diag.MouseMove(330, 125); // body again: the connector calms down
    EXPECT_EQ(e.Block(1).Connectors[0].State, 0);
    EXPECT_EQ(e.Canvas.Cursor, crDrag);
}

TEST(Editor, MoveSnapsToTheGrid)
{
    Editor e;
    e.Add(100, 100);
    e.Run({{'m', 150, 125, 1}, {'d', 150, 125, 2}, {'m', 154, 125, 2}});
    EXPECT_EQ(e.Block(0).X, 100);
    EXPECT_EQ(e.Block(0).State, 3);
    e.Canvas.ClearCalls();
    e.Run({{'m', 153, 127, 2}});
    EXPECT_TRUE(e.Canvas.Calls.empty()); // same grid cell: no repaint
    e.Run({{'m', 156, 125, 2}, {'u', 156, 125, 1}});
    EXPECT_EQ(e.Block(0).X, 110);
    EXPECT_EQ(e.Block(0).Y, 100);
    EXPECT_EQ(e.Block(0).State, 2);
    EXPECT_EQ(e.Block(0).Connectors[1].X, 160); // geometry follows the move
}

TEST(Editor, ReleaseOffTheBlockKeepsMoving)
{
    Editor e;
    e.Add(100, 100, bkPicture); // 100 x 100, no connectors
    // Pressed on the right edge between two handles, then snapped away from the pointer.
    e.Run({{'m', 200, 120, 1}, {'d', 200, 120, 2}, {'m', 194, 120, 2}});
    EXPECT_EQ(e.Block(0).X, 90);
    e.Run({{'u', 194, 120, 2}, {'m', 206, 120, 2}});
    EXPECT_EQ(e.Block(0).X, 110);
    e.Run({{'u', 206, 120, 1}});
}

TEST(Editor, ResizeMirrorsTheHandlePastTheOppositeEdge)
{
    Editor e;
    TBDiagObject &b = e.Add(100, 100, bkComment);
    b.Width = 50;
    e.Run({{'m', 149, 115, 1}, {'d', 149, 115, 3}});
    EXPECT_EQ(b.ResizeMarker, 4);
    EXPECT_EQ(b.State, 4);
    e.Run({{'m', 80, 115, 3}});
    EXPECT_EQ(b.X, 80);
    EXPECT_EQ(b.Width, 20);
    EXPECT_EQ(b.ResizeMarker, 8); // the drag goes on with the west handle
    e.Run({{'m', 70, 115, 3}});
    EXPECT_EQ(b.X, 70);
    EXPECT_EQ(b.Width, 30);
    e.Run({{'u', 70, 115, 0}});
    EXPECT_EQ(b.State, 0);
    EXPECT_EQ(e.Canvas.Cursor, crArrow);
}

TEST(Editor, ResizeFlipsBothWays)
{
    Editor e;
    TBDiagObject &b = e.Add(100, 100, bkComment); // 100 x 30, SE at (200,130)
    e.Run({{'m', 199, 129, 1}, {'d', 199, 129, 3}, {'m', 50, 60, 3}});
    EXPECT_EQ(b.X, 50);
    EXPECT_EQ(b.Y, 60);
    EXPECT_EQ(b.Width, 50);
    EXPECT_EQ(b.Height, 40);
    EXPECT_EQ(b.ResizeMarker, 1);
    // A zero extent stays zero and flips nothing.
    e.Run({{'m', 100, 60, 3}});
    EXPECT_EQ(b.Width, 0);
    EXPECT_EQ(b.ResizeMarker, 1);
}

TEST(Editor, NewLinkConnectsOnAConnector)
{
    Editor e;
    e.Add(100, 100);
    e.Add(100, 300);
    e.Run({{'m', 150, 150, 1}, {'d', 150, 150, 4}});
    ASSERT_EQ(e.Diag.LinkCount, 1);
    EXPECT_EQ(e.Diag.NewLink, 0);
    EXPECT_EQ(e.Block(0).Connectors[1].State, 2);
    EXPECT_EQ(e.Block(0).State, 0); // painted unselected while the link is drawn
    e.Run({{'m', 150, 298, 4}, {'m', 150, 301, 4}});
    EXPECT_EQ(e.Block(1).State, 2); // the block under the pointer is highlighted
    EXPECT_EQ(e.Diag.Links[0]->Line.X2, 150);
    EXPECT_EQ(e.Diag.Links[0]->Line.Y2, 301);
    e.Run({{'u', 150, 300, 0}});
    const TBDiagLink &l = *e.Diag.Links[0];
    EXPECT_EQ(l.ObjectStart, 0);
    EXPECT_EQ(l.ConnectorStart, 1);
    EXPECT_EQ(l.ObjectEnd, 1);
    EXPECT_EQ(l.ConnectorEnd, 0);
    EXPECT_EQ(e.Diag.NewLink, -1);
    EXPECT_EQ(l.Line.orientation2, orUp); // attached by the redraw
}

TEST(Editor, NewLinkReleasedElsewhere)
{
    struct Case {
        const char *Name;
        int32_t X, Y;
        int32_t Links, ObjectEnd;
    };
    const std::vector<Case> cases = {
        {"empty space", 500, 500, 0, -1},
        {"block body", 130, 320, 1, -1},
        {"own start connector", 150, 150, 1, 0},
    };
    for (const Case &c : cases) {
        Editor e;
        e.Add(100, 100);
        e.Add(100, 300);
        e.Run({{'m', 150, 150, 1}, {'d', 150, 150, 4}, {'m', c.X, c.Y, 4}, {'u', c.X, c.Y, 0}});
        ASSERT_EQ(e.Diag.LinkCount, c.Links) << c.Name;
        if (c.Links) {
            EXPECT_EQ(e.Diag.Links[0]->ObjectEnd, c.ObjectEnd) << c.Name;
            if (c.ObjectEnd < 0) {
                EXPECT_EQ(e.Diag.Links[0]->Line.X2, c.X) << c.Name;
            }
        }
        EXPECT_EQ(e.Canvas.Cursor, crArrow);
    }
}

// From the press on a connector on, the new link is drawn from that
// connector to the pointer, whatever the start block repaints on the way:
// drawn there before it has followed the pointer, it would run from the
// image's corner (0,0), and stay on the screen until the next full repaint.
TEST(Editor, ANewLinkIsDrawnFromItsStartConnectorOnly)
{
    const std::vector<std::pair<const char *, std::vector<Step>>> drags = {
        {"straight off the block", {{'m', 150, 160, 4}, {'m', 150, 200, 4}}},
        {"along the connector first", {{'m', 151, 150, 4}, {'m', 150, 180, 4}}},
        {"over its body, off and back", {{'m', 130, 130, 4}, {'m', 60, 130, 4}, {'m', 130, 130, 4}}},
    };
    for (const auto &[name, drag] : drags) {
        SCOPED_TRACE(name);
        Editor e;
        e.Add(100, 100);
        e.Add(100, 300);
        e.Run({{'m', 150, 150, 1}});
        e.Canvas.ClearCalls();
        e.Run({{'d', 150, 150, 4}});
        e.Run(drag);
        bool drawn = false;
        for (const TCanvasCall &c : e.Canvas.Calls) {
            if (c.Op == "MoveTo") {
                EXPECT_EQ(c.Str(), "MoveTo(150,150)");
            } else if (c.Op == "LineTo") {
                drawn = true;
                EXPECT_TRUE(c.Args[0] > 0 && c.Args[1] > 0) << c.Str();
            }
        }
        EXPECT_TRUE(drawn);
    }
}

// The start connector is shown as the start of a link only while the link is
// drawn. However the drawing ends, the connector is left normal, as every
// other connector of an idle diagram: else it is painted bright at every
// repaint until the block is hovered again.
TEST(Editor, ADroppedLinkLeavesItsStartConnectorAsItWas)
{
    struct Case {
        const char *Name;
        std::vector<Step> Steps; // after the press on block 0's bottom connector
        int32_t Links;
    };
    const std::vector<Case> cases = {
        {"released at once on it", {{'u', 150, 150, 0}}, 1},
        {"released on its own block's body", {{'m', 130, 130, 4}, {'u', 130, 130, 0}}, 1},
        {"released on empty space after its own body",
         {{'m', 130, 130, 4}, {'m', 500, 500, 4}, {'u', 500, 500, 0}}, 0},
        {"released on the other block's connector", {{'m', 150, 298, 4}, {'m', 150, 301, 4}, {'u', 150, 300, 0}}, 1},
        {"dropped by a key", {{'k', 27, 0, 0}}, 0},
        {"dropped by a double-click's cancel", {{'c', 0, 0, 0}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Editor e;
        e.Add(100, 100);
        e.Add(100, 300);
        e.Run({{'m', 150, 150, 1}, {'d', 150, 150, 4}});
        ASSERT_EQ(e.Block(0).Connectors[1].State, 2);
        e.Run(c.Steps);
        EXPECT_EQ(e.Diag.LinkCount, c.Links);
        for (int i : {0, 1})
            for (const TBDiagConnector &k : e.Block(i).Connectors)
                EXPECT_EQ(k.State, 0) << "block " << i;
    }
}

namespace {
// Block 0 at (100,100), block 1 at (300,300), a link from 0's bottom to 1's top
// routed with a horizontal middle segment at y 225 from x 150 to 350.
void LinkedPair(Editor &e)
{
    e.Add(100, 100);
    e.Add(300, 300);
    for (auto &o : e.Diag.Objects)
        o->UpdateGeometry();
    e.Diag.AddLink(0, 1);
    e.Diag.Links[0]->ObjectEnd = 1;
    e.Diag.Links[0]->ConnectorEnd = 0;
    e.Diag.Redraw();
}
} // namespace

TEST(Editor, SegmentDragOnlyFromAHandle)
{
    Editor e;
    LinkedPair(e);
    TBDiagLink &l = *e.Diag.Links[0];
    ASSERT_EQ(l.Line.Y4, 225);
    e.Run({{'m', 250, 225, 11}});
    EXPECT_EQ(l.State, 2);
    EXPECT_EQ(e.Canvas.Cursor, crHandPoint);
    e.Run({{'d', 250, 225, 11}, {'m', 152, 226, 11}, {'d', 152, 226, 12}});
    EXPECT_EQ(l.State, 4);
    EXPECT_EQ(l.DragMarker, 11);
    e.Run({{'m', 152, 246, 12}});
    EXPECT_EQ(l.Line.Y4, 250);
    EXPECT_EQ(l.Line.Y5, 250);
    EXPECT_EQ(l.Line.X3, 150);
    EXPECT_TRUE(Changed);
    e.Run({{'u', 152, 246, 0}});
    EXPECT_EQ(l.State, 0);
    EXPECT_EQ(l.Line.Y4, 250); // kept while no connector moves
    e.Run({{'m', 250, 250, 11}, {'m', 250, 400, 0}});
    EXPECT_EQ(l.State, 0);
    EXPECT_EQ(e.Diag.SelLink, -1);
}

TEST(Editor, BandSelectsAndMovesAGroup)
{
    Editor e;
    e.Add(100, 100);
    e.Add(300, 300);
    e.Add(120, 500);
    e.Run({{'d', 50, 50, 21}, {'m', 320, 320, 21}});
    EXPECT_EQ(e.Diag.BandX2, 320);
    e.Run({{'u', 320, 320, 23}});
    EXPECT_EQ(e.Block(0).State, 2);
    EXPECT_EQ(e.Block(1).State, 2);
    EXPECT_EQ(e.Block(2).State, 0);
    e.Run({{'d', 700, 700, 22}, {'m', 716, 694, 22}});
    EXPECT_EQ(e.Block(0).X, 120);
    EXPECT_EQ(e.Block(0).Y, 90);
    EXPECT_EQ(e.Block(1).X, 320);
    EXPECT_EQ(e.Block(2).X, 120); // not selected, not moved
    e.Run({{'u', 716, 694, 0}});
    EXPECT_EQ(e.Block(0).State, 0);
    EXPECT_EQ(e.Block(1).State, 0);
}

TEST(Editor, SmallBandKeepsTheSelection)
{
    Editor e;
    e.Add(100, 100);
    e.Block(0).State = 2;
    e.Run({{'d', 50, 50, 21}, {'u', 55, 40, 0}});
    EXPECT_EQ(e.Diag.BandX1, -1);
    EXPECT_EQ(e.Diag.BandY2, -1);
    EXPECT_EQ(e.Block(0).State, 2);
    e.Run({{'d', 500, 500, 21}, {'u', 494, 494, 0}}); // 6 x 6 from the lower right: no corner inside
    EXPECT_EQ(e.Block(0).State, 0);
}

TEST(Editor, KeysDeleteAndEndAPause)
{
    Editor e;
    e.Add(100, 100);
    e.Add(300, 300);
    e.Run({{'d', 50, 50, 21}, {'u', 200, 200, 23}, {'k', 65, 0, 0}});
    EXPECT_EQ(e.Diag.ObjectCount, 2); // any key: selection kept
    EXPECT_EQ(e.Block(0).State, 2);
    e.Diag.EditState = 30;
    e.Run({{'k', 46, 0, 30}, {'c', 0, 0, 30}, {'m', 150, 125, 30}, {'d', 150, 125, 30}});
    EXPECT_EQ(e.Diag.ObjectCount, 2); // Delete does nothing during a run
    e.Diag.EditState = 31;
    e.Run({{'k', 46, 0, 0}});
    EXPECT_EQ(e.Diag.ObjectCount, 1); // during a pause it deletes and ends the pause
    EXPECT_EQ(e.Diag.SelObject, -1);
    EXPECT_EQ(e.Canvas.Cursor, crArrow);
    e.Diag.EditState = 31;
    e.Run({{'c', 0, 0, 0}}); // cancelling is refused only while running
    e.Diag.EditState = 31;
    e.Run({{'k', 65, 0, 0}}); // any other key ends a pause too, deleting nothing
    EXPECT_EQ(e.Diag.ObjectCount, 1);
}

// The block under the pointer is shown selected, and Delete takes what is
// shown selected. When the editor stops following that block (by a key, a
// cancel, a new block, a finished link, or the pointer leaving the diagram),
// the block is painted normal again; otherwise it stays drawn selected and
// the next Delete, over another block or typed elsewhere, takes it too.
// Blocks chosen by a band stay chosen, and Delete takes them.
TEST(Editor, AHighlightTheEditorForgetsIsPaintedNormal)
{
    struct Case {
        const char *Name;
        std::vector<Step> Steps; // from idle to idle; 'a' adds a block
        int Forgotten;           // the block highlighted on the way
    };
    const std::vector<Case> cases = {
        {"a key", {{'m', 150, 125, 1}, {'k', 65, 0, 0}}, 0},
        {"a key without a code", {{'m', 150, 125, 1}, {'k', 0, 0, 0}}, 0},
        {"a double-click's cancel", {{'m', 150, 125, 1}, {'d', 150, 125, 2}, {'u', 150, 125, 1}, {'c', 0, 0, 0}}, 0},
        {"a block added", {{'m', 150, 125, 1}, {'a', 0, 0, 0}}, 0},
        {"the pointer leaving the diagram", {{'m', 150, 125, 1}, {'l', 0, 0, 0}}, 0},
        {"a new link released on a block",
         {{'m', 150, 150, 1}, {'d', 150, 150, 4}, {'m', 350, 125, 4}, {'m', 351, 125, 4}, {'u', 351, 125, 0}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        Editor e;
        for (const char *Name : {"A", "B", "C", "D"})
            e.Add(Name[0] == 'A' || Name[0] == 'C' ? 100 : 300, Name[0] < 'C' ? 100 : 300).Text = Name;
        e.Run({{'d', 290, 290, 21}, {'u', 350, 350, 23}, {'k', 65, 0, 0}}); // D chosen by a band
        bool highlighted = false;
        for (const Step &s : c.Steps) {
            highlighted = highlighted || e.Block(c.Forgotten).State == 2;
            if (s.Op == 'a')
                e.Diag.AddObject(500, 500, bkComment, "E");
            else
                e.Run({s});
        }
        EXPECT_TRUE(highlighted);
        EXPECT_EQ(e.Block(c.Forgotten).State, 0);
        EXPECT_EQ(e.Block(3).State, 2);
        e.Run({{'m', 150, 325, 1}, {'k', 46, 0, 0}}); // Delete over C
        std::vector<std::string> left;
        for (const auto &o : e.Diag.Objects)
            if (o->Text != "E")
                left.push_back(o->Text);
        EXPECT_EQ(left, (std::vector<std::string>{"A", "B"}));
    }

    // A link under the pointer, the same way.
    for (const Step &forget : {Step{'k', 65, 0, 0}, Step{'l', 0, 0, 0}}) {
        SCOPED_TRACE(forget.Op);
        Editor f;
        LinkedPair(f);
        f.Run({{'m', 250, 225, 11}, forget});
        EXPECT_EQ(f.Diag.Links[0]->State, 0);
        f.Run({{'k', 46, 0, 0}});
        EXPECT_EQ(f.Diag.LinkCount, 1);
    }
}

// A key while a new link follows the pointer drops that link, as a release on
// empty space does: a link left with no end would end a run at its start
// block. The block under the pointer is drawn selected only as the link's
// target, so Delete then takes nothing, not even what a band chose.
TEST(Editor, AKeyWhileANewLinkIsDrawnDropsItAndDeletesNothing)
{
    for (const int32_t key : {27, 46, 65, 0}) {
        SCOPED_TRACE(key);
        Editor e;
        e.Add(100, 100);
        e.Add(100, 300);
        e.Add(300, 100);
        e.Run({{'d', 290, 90, 21}, {'u', 310, 110, 23}, {'k', 65, 0, 0}}); // block 2 chosen by a band
        e.Run({{'m', 150, 150, 1}, {'d', 150, 150, 4}, {'m', 130, 320, 4}, {'m', 131, 320, 4}});
        ASSERT_EQ(e.Diag.LinkCount, 1);
        ASSERT_EQ(e.Block(1).State, 2);
        e.Run({{'k', key, 0, 0}});
        EXPECT_EQ(e.Diag.LinkCount, 0);
        EXPECT_EQ(e.Diag.NewLink, -1);
        ASSERT_EQ(e.Diag.ObjectCount, 3);
        EXPECT_EQ(e.Block(1).State, 0);
        EXPECT_EQ(e.Block(2).State, 2);
        EXPECT_EQ(e.Canvas.Cursor, crArrow);
        e.Run({{'u', 150, 300, 0}}); // the release that follows joins nothing
        EXPECT_EQ(e.Diag.LinkCount, 0);
    }
}

TEST(Editor, ForcedIdleReleasesDraggedBlocksAndLinks)
{
    Editor e;
    e.Add(100, 100);
    e.Run({{'m', 150, 125, 1}, {'d', 150, 125, 2}});
    EXPECT_EQ(e.Block(0).State, 3);
    EXPECT_EQ(e.Diag.CancelEdit(), 0);
    EXPECT_EQ(e.Diag.EditState, 0);
    EXPECT_EQ(e.Block(0).State, 0);

    Editor f;
    LinkedPair(f);
    f.Run({{'m', 152, 226, 11}, {'d', 152, 226, 12}, {'k', 65, 0, 0}});
    EXPECT_EQ(f.Diag.Links[0]->State, 0);
    f.Run({{'m', 152, 300, 0}}); // nothing left following the pointer
    EXPECT_EQ(f.Diag.Links[0]->Line.Y4, 225);
}

TEST(Editor, MovingAnEndBlockReroutesItsLink)
{
    Editor e;
    LinkedPair(e);
    TBDiagLink &l = *e.Diag.Links[0];
    l.Line.MoveSegment(4, 150, 250);
    e.Run({{'m', 330, 340, 1}, {'d', 330, 340, 2}, {'m', 330, 360, 2}, {'u', 330, 360, 1}});
    EXPECT_EQ(e.Block(1).Y, 320);
    EXPECT_EQ(l.Line.Y2, 320);
    EXPECT_EQ(l.Line.Y4, 235); // the dragged position is discarded
}

TEST(Editor, MovingAnUnrelatedBlockKeepsADraggedSegment)
{
    Editor e;
    LinkedPair(e);
    e.Add(500, 100);
    TBDiagLink &l = *e.Diag.Links[0];
    ASSERT_TRUE(l.Line.MoveSegment(4, 150, 250));
    e.Run({{'m', 530, 140, 1}, {'d', 530, 140, 2}, {'m', 530, 180, 2}, {'u', 530, 180, 1}});
    EXPECT_EQ(e.Block(2).Y, 140);
    EXPECT_EQ(l.Line.Y4, 250);
}

TEST(Editor, CornerRouteDoesNotMove)
{
    Editor e;
    e.Add(100, 100);
    e.Add(300, 300);
    for (auto &o : e.Diag.Objects)
        o->UpdateGeometry();
    e.Diag.AddLink(0, 3); // right side (200,125) to the top (350,300): a corner at (350,125)
    e.Diag.Links[0]->ObjectEnd = 1;
    e.Diag.Links[0]->ConnectorEnd = 0;
    e.Diag.Redraw();
    TBDiagLink &l = *e.Diag.Links[0];
    ASSERT_EQ(l.Line.X4, 350);
    ASSERT_EQ(l.Line.Y5, 125);
    e.Run({{'m', 351, 126, 11}, {'d', 351, 126, 12}, {'m', 400, 180, 12}});
    EXPECT_FALSE(Changed);
    EXPECT_EQ(l.Line.X4, 350);
    EXPECT_EQ(l.Line.Y4, 125);
    e.Run({{'u', 400, 180, 0}});
}

TEST(Editor, IdleReleaseRepaints)
{
    Editor e;
    e.Add(100, 100);
    e.Diag.MouseUp(500, 500);
    ASSERT_FALSE(e.Canvas.Calls.empty());
    EXPECT_EQ(e.Canvas.Calls[0].Op, "FillRect");
    EXPECT_EQ(e.Canvas.Cursor, crArrow);
}
