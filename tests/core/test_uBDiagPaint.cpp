/*
 * Checks how diagram blocks paint themselves by building a TBDiag over a TRecordingCanvas, adding
 * blocks, calling Draw, DrawText or the diagram's Redraw, and comparing the recorded canvas calls
 * as strings or by their pen, brush and font. The Painted fixture keeps the canvas, the diagram
 * and one block together, so the block pointer stays valid for as long as the fixture lives. Its
 * Draw clears the record before drawing and drops the first call, the wipe rectangle. The tests
 * cover fill colour by state, each kind's figure, text layout and insets, label and indicator
 * fonts, picture placement, selection handles and connector circles, and the repainting of a
 * block's own links.
 */
#include <gtest/gtest.h>

#include "FakeCoreUI.h"
#include "FakePicture.h"
#include "RecordingCanvas.h"
#include "uBDiag.h"

namespace {

using Ops = std::vector<std::string>;

// One block on its own diagram and canvas, placed at (100,100) unless a test gives another
// position, which is what the literal coordinates in the expected calls assume.
struct Painted {
    TRecordingCanvas Canvas;
    // Canvas is declared before Diag, so it is constructed first and its address is valid when the
    // diagram takes it.
    TBDiag Diag{&Canvas};
    // Points into the object the diagram owns, so it must not be used after Diag is destroyed.
    TBDiagObject *Block = nullptr;

    Painted(int32_t Kind, int32_t X = 100, int32_t Y = 100, const std::string &Text = "")
    {
        Diag.AddObject(X, Y, Kind, Text);
        // The block just added is the last element of Objects, which is what the tests then change
        // and draw.
        Block = Diag.Objects.back().get();
    }
    // The calls of one Draw after the wipe.
    Ops Draw()
    {
        Canvas.ClearCalls();
        Block->Draw();
        Ops all = Canvas.Ops();
        // Skips the wipe that Draw records first; this needs at least one recorded call, because
        // otherwise begin() + 1 would pass end().
        return Ops(all.begin() + 1, all.end());
    }
};

} // namespace

// The wipe reaches 6 pixels beyond the 100 x 50 block on every side (94..206, 94..156) and is
// drawn in the background colour with both pen and brush, so it erases any earlier outline; the
// block itself follows in a black pen over ColorDefault.
TEST(Draw, WipesThenPaintsInFillColour)
{
    Painted p(bkCalculation, 100, 100, "x");
    p.Canvas.ClearCalls();
    p.Block->Draw();
    const TCanvasCall &wipe = p.Canvas.Calls[0];
    EXPECT_EQ(wipe.Str(), "Rectangle(94,94,206,156)");
    EXPECT_EQ(wipe.Pen.Color, ColorFon);
    EXPECT_EQ(wipe.Brush.Color, ColorFon);
    EXPECT_EQ(p.Canvas.Calls[1].Str(), "Rectangle(100,100,200,150)");
    EXPECT_EQ(p.Canvas.Calls[1].Pen.Color, clBlack);
    EXPECT_EQ(p.Canvas.Calls[1].Brush.Color, ColorDefault);
}

// A diagram without a canvas must draw without failing, and an unknown kind (40) or bkNone records
// the wipe and nothing after it.
TEST(Draw, NothingWithoutCanvasOrForUnknownKinds)
{
    TBDiag blind;
    blind.AddObject(0, 0, bkStart, "s");
    blind.Objects[0]->Draw();
    Painted p(40);
    EXPECT_TRUE(p.Draw().empty()); // only the wipe
    Painted none(bkNone);
    EXPECT_TRUE(none.Draw().empty());
}

// Checks the fill for each State value against a table; states 3 and 4 darken the base colour by
// 40 and 30, which gives distinct shades.
TEST(FillColor, ByState)
{
    Painted p(bkCalculation);
    const std::vector<std::pair<int32_t, TColor>> cases = {
        {0, 0xAAFFFF}, {2, 0x88CCCC}, {3, Darken(0xAAFFFF, 40)}, {4, Darken(0xAAFFFF, 30)}, {6, ColorMarked}};
    for (auto [state, colour] : cases) {
        p.Block->State = state;
        EXPECT_EQ(p.Block->FillColor(), colour) << state;
    }
    // A lamp's ellipse keeps the block's own Color in every state, but after Draw the canvas brush
    // is left at FillColor.
    Painted lamp(bkLamp);
    lamp.Block->Color = 0x00FF00;
    for (int32_t state : {2, 6}) {
        lamp.Block->State = state;
        const Ops ops = lamp.Draw();
        const auto &call = lamp.Canvas.Calls[1];
        EXPECT_EQ(call.Op, "Ellipse");
        EXPECT_EQ(call.Brush.Color, 0x00FF00) << state; // a lamp keeps its colour
        EXPECT_EQ(lamp.Canvas.Brush.Color, lamp.Block->FillColor());
    }
}

TEST(Painters, CallSequencesPerKind)
{
    struct Case {
        int32_t Kind;
        int32_t W, H;
        std::string Text;
        Ops Expected;
    };
    // The middle of each expected FloodFill string: ColorFon, then 0, then the block's bounding
    // box follows.
    const std::string fill = "," + std::to_string(ColorFon) + ",0,";
    const std::vector<Case> cases = {
        {bkStart, 100, 30, "Go", {"Arc(100,100,130,130,115,100,115,130)", "Arc(170,100,200,130,185,130,185,100)",
                                  "MoveTo(115,100)", "LineTo(185,100)", "MoveTo(114,129)", "LineTo(186,129)",
                                  "FloodFill(115,115" + fill + "100,100,200,130)", "TextOut(142,107,\"Go\")"}},
        {bkEnd, 30, 100, "", {"Ellipse(100,100,130,200)"}}, // taller than wide
        {bkStart, 10, 10, "", {"Arc(100,100,110,110,105,100,105,110)", "Arc(100,100,110,110,105,110,105,100)",
                               "MoveTo(105,100)", "LineTo(105,100)", "MoveTo(104,109)", "LineTo(106,109)"}},
        {bkCondition, 100, 80, "", {"MoveTo(150,100)", "LineTo(200,140)", "LineTo(150,180)", "LineTo(100,140)",
                                    "LineTo(150,100)", "FloodFill(150,140" + fill + "100,100,200,180)",
                                    "TextOut(146,160,\"+\")", "TextOut(176,133,\"-\")"}},
        {bkCase, 80, 30, "", {"Rectangle(100,100,180,130)"}},
        {bkSubProgram, 100, 50, "", {"Rectangle(100,100,200,150)", "MoveTo(104,100)", "LineTo(104,150)",
                                     "MoveTo(196,100)", "LineTo(196,150)"}},
        {bkInput, 100, 60, "", {"MoveTo(115,100)", "LineTo(200,100)", "LineTo(185,160)", "LineTo(100,160)",
                                "LineTo(115,100)", "FloodFill(115,103" + fill + "100,100,200,160)",
                                "MoveTo(118,100)", "LineTo(103,160)"}},
        {bkOutput, 100, 60, "", {"MoveTo(115,100)", "LineTo(200,100)", "LineTo(185,160)", "LineTo(100,160)",
                                 "LineTo(115,100)", "FloodFill(115,103" + fill + "100,100,200,160)",
                                 "MoveTo(197,100)", "LineTo(182,160)"}},
        {bkMessage, 100, 60, "", {"RoundRect(100,100,200,160,20,20)"}},
        {bkDelay, 60, 60, "", {"Ellipse(100,100,160,160)"}},
        {bkAlarmClock, 50, 50, "", {"Ellipse(100,100,150,150)"}},
        {bkShutOffValve, 140, 50, "", {"Rectangle(100,100,240,150)", "MoveTo(110,125)", "LineTo(130,135)",
                                       "LineTo(130,125)", "LineTo(110,135)", "LineTo(110,125)",
                                       "Rectangle(115,110,125,120)", "MoveTo(120,130)", "LineTo(120,120)"}},
        {bkValveFeedback, 140, 50, "", {"Rectangle(100,100,240,150)", "MoveTo(110,125)", "LineTo(130,135)",
                                        "LineTo(130,125)", "LineTo(110,135)", "LineTo(110,125)",
                                        "Ellipse(115,110,125,120)", "MoveTo(120,130)", "LineTo(120,120)"}},
    };
    // Width and Height are set after AddObject and override the kind's default size. With bkStart
    // at 100 x 30, the end arcs are 30 wide (100..130 and 170..200), and the straight edges run
    // between their centres at x 115 and 185.
    for (const Case &c : cases) {
        Painted p(c.Kind, 100, 100, c.Text);
        p.Block->Width = c.W;
        p.Block->Height = c.H;
        EXPECT_EQ(p.Draw(), c.Expected) << c.Kind << " " << c.W << "x" << c.H;
    }
}

// With VisStr cleared, the first six calls are the five outline moves and the FloodFill; only the
// extra edges after them are compared, and each lies 3 pixels further in than the one before.
TEST(Painters, OpcParallelogramsHaveTwoExtraEdges)
{
    Painted in(bkOpcInput);
    in.Block->VisStr.clear();
    Ops ops = in.Draw();
    EXPECT_EQ(Ops(ops.begin() + 6, ops.end()),
              (Ops{"MoveTo(118,100)", "LineTo(103,160)", "MoveTo(121,100)", "LineTo(106,160)"}));
    Painted out(bkOpcOutput);
    out.Block->VisStr.clear();
    ops = out.Draw();
    EXPECT_EQ(Ops(ops.begin() + 6, ops.end()),
              (Ops{"MoveTo(197,100)", "LineTo(182,160)", "MoveTo(194,100)", "LineTo(179,160)"}));
    // A parallelogram whose slanted width is 10 or less stays unfilled.
    Painted thin(bkInput);
    // Seven calls are the five outline moves plus the two-call edge, so a thin shape gets no
    // FloodFill.
    thin.Block->Width = 20;
    thin.Block->Height = 40; // 20 - 10 = 10
    EXPECT_TRUE(thin.Draw().size() == 7u);
}

// With the recording canvas, the expected numbers fit 8 pixels per character and 15 per line. For
// example, "ab" in 100 wide starts at 100 + (100 - 16) / 2 = 142, and two lines in 45 high start
// at 100 + (45 - 30) / 2 = 107, with the half-pixel cut off.
TEST(DrawText, LineCountCentringAndInsets)
{
    struct Case {
        int32_t W, H;
        std::vector<std::string> Lines;
        int32_t A, B;
        Ops Expected;
    };
    const std::vector<Case> cases = {
        // 30 high, 15 a line: 1.5 rounds to 2 lines.
        {100, 30, {"ab", "cd", "ef"}, 0, 0, {"TextOut(142,100,\"ab\")", "TextOut(142,115,\"cd\")"}},
        // 45 high: 2.5 rounds to 2.
        {100, 45, {"ab", "cd", "ef"}, 0, 0, {"TextOut(142,107,\"ab\")", "TextOut(142,122,\"cd\")"}},
        // 15 high: no line.
        {100, 15, {"ab"}, 0, 0, {}},
        // Too wide without inset: X + 10.
        {40, 60, {"abcdefghij"}, 0, 0, {"TextOut(110,122,\"abcdefghij\")"}},
        // Too wide with an inset: X + inset.
        {40, 60, {"abcdefghij"}, 12, 12, {"TextOut(112,122,\"abcdefghij\")"}},
        // Centred between unequal insets.
        {140, 50, {"abcd"}, 40, 0, {"TextOut(174,117,\"abcd\")"}},
    };
    // Each case draws only the text, with DrawText called directly, so no wipe or outline appears
    // in the record.
    for (const Case &c : cases) {
        Painted p(bkCalculation);
        p.Block->Width = c.W;
        p.Block->Height = c.H;
        p.Block->VisStr = c.Lines;
        p.Canvas.ClearCalls();
        p.Block->DrawText(c.A, c.B);
        EXPECT_EQ(p.Canvas.Ops(), c.Expected) << c.W << "x" << c.H;
    }
}

// With no VisStr lines, DrawText shows Text; "Hi" in the default 100 x 50 block is centred at y =
// 100 + (50 - 15) / 2 = 117.
TEST(DrawText, TextFallbackAndZeroLineHeight)
{
    Painted p(bkCalculation, 100, 100, "Hi");
    p.Canvas.ClearCalls();
    p.Block->DrawText(0, 0);
    EXPECT_EQ(p.Canvas.Ops(), (Ops{"TextOut(142,117,\"Hi\")"}));
    p.Block->Text.clear();
    p.Canvas.ClearCalls();
    p.Block->DrawText(0, 0);
    EXPECT_TRUE(p.Canvas.Ops().empty());
    p.Block->VisStr = {"a"};
    // This call also exercises the division by line height, which must not fail when the height is
    // 0.
    p.Canvas.LineHeight = 0; // a font without height shows no line
    p.Block->DrawText(0, 0);
    EXPECT_TRUE(p.Canvas.Ops().empty());
}

// Typ2 chooses the figure: 1 is a bracket on the left with a short lead-in, 2 is a rectangle and 0
// is no figure. The text always starts 15 pixels in from the left and is not centred, and every
// call after the wipe keeps the background brush.
TEST(Painters, CommentFiguresAndLeftAlignedText)
{
    struct Case {
        int32_t Typ2;
        Ops Figure;
    };
    const std::vector<Case> cases = {
        {1, {"MoveTo(120,100)", "LineTo(110,100)", "LineTo(110,130)", "LineTo(120,130)", "MoveTo(100,115)",
             "LineTo(110,115)"}},
        {2, {"Rectangle(100,100,200,130)"}},
        {0, {}},
    };
    for (const Case &c : cases) {
        Painted p(bkComment);
        p.Block->Typ2 = c.Typ2;
        p.Block->VisStr = {"note", "two"};
        Ops expected = c.Figure;
        expected.push_back("TextOut(115,100,\"note\")");
        expected.push_back("TextOut(115,115,\"two\")");
        EXPECT_EQ(p.Draw(), expected) << c.Typ2;
        for (size_t i = 1; i < p.Canvas.Calls.size(); ++i)
            EXPECT_EQ(p.Canvas.Calls[i].Brush.Color, ColorFon);
    }
}

TEST(Painters, LabelFontFromLinesAndRestored)
{
    Painted plain(bkLabel);
    EXPECT_EQ(plain.Draw(), (Ops{"TextOut(100,100,\"Label\")"}));

    Painted p(bkLabel, 100, 100, "Level");
    p.Block->IntStr = {"Level", "Serif", "12", "255"};
    const TFont before = p.Canvas.Font;
    EXPECT_EQ(p.Draw(), (Ops{"TextOut(100,100,\"Level\")"}));
    const TCanvasCall &text = p.Canvas.Calls.back();
    EXPECT_EQ(text.Font.Name, "Serif");
    EXPECT_EQ(text.Font.Size, 12);
    EXPECT_EQ(text.Font.Color, 255);
    EXPECT_EQ(text.Brush.Style, bsClear);
    EXPECT_EQ(p.Canvas.Font.Name, before.Name);
    EXPECT_EQ(p.Canvas.Font.Size, before.Size);
    EXPECT_EQ(p.Canvas.Font.Color, before.Color);
    EXPECT_EQ(p.Canvas.Brush.Style, bsSolid);

    // Lines that are no numbers keep the canvas's size and colour; the rest
    // of the diagram is still drawn.
    p.Block->IntStr = {"Level", "Mono", "big", "red"};
    // The second block is added so that Redraw shows the label's bad numbers neither stop the
    // drawing nor leak the label font into later objects.
    p.Diag.AddObject(300, 300, bkCalculation, "after");
    p.Canvas.ClearCalls();
    p.Diag.Redraw();
    bool sawLabel = false, sawNext = false;
    for (const auto &c : p.Canvas.Calls) {
        if (c.Op == "TextOut" && c.Text == "Level") {
            sawLabel = true;
            EXPECT_EQ(c.Font.Name, "Mono");
            EXPECT_EQ(c.Font.Size, before.Size);
            EXPECT_EQ(c.Font.Color, before.Color);
        }
        sawNext |= c.Op == "TextOut" && c.Text == "after";
    }
    EXPECT_TRUE(sawLabel);
    EXPECT_TRUE(sawNext);
    EXPECT_EQ(p.Canvas.Font.Name, before.Name);
}

TEST(Painters, IndicatorFrameAndFont)
{
    Painted framed(bkIndicator, 100, 100, "12.5");
    framed.Block->IntStr = {"a", "Mono", "14", "65280", "true"};
    Ops ops = framed.Draw();
    EXPECT_EQ(ops, (Ops{"Rectangle(100,100,200,130)", "TextOut(134,107,\"12.5\")"}));
    EXPECT_EQ(framed.Canvas.Calls[1].Pen.Color, clBlack);
    EXPECT_EQ(framed.Canvas.Calls[2].Font.Name, "Mono");
    EXPECT_EQ(framed.Canvas.Calls[2].Font.Size, 14);
    EXPECT_EQ(framed.Canvas.Font.Name, "default");

    Painted bare(bkIndicator, 100, 100, "1");
    // Assumes a freshly added indicator already has at least five IntStr lines.
    bare.Block->IntStr[4] = "false";
    bare.Draw();
    EXPECT_EQ(bare.Canvas.Calls[1].Pen.Color, bare.Canvas.Calls[1].Brush.Color); // no frame
    EXPECT_EQ(bare.Canvas.Pen.Color, clBlack);

    // With a single IntStr line, the frame is still drawn and the text keeps the canvas font.
    Painted few(bkIndicator, 100, 100, "1");
    few.Block->IntStr = {"a"};
    EXPECT_EQ(few.Draw(), (Ops{"Rectangle(100,100,200,130)", "TextOut(146,107,\"1\")"}));
    EXPECT_EQ(few.Canvas.Calls[1].Pen.Color, clBlack);
}

// Each picture block makes its control through the fake maker and places it at its own block's
// bounds, default 100 x 100.
TEST(Painters, EachPictureStandsOverItsOwnBlock)
{
    TFakePictureMaker pictures;
    TFakeCoreUI ui;
    ui.MakePicture = std::ref(pictures);
    Painted p(bkPicture, 10, 20);
    p.Diag.AddObject(300, 400, bkPicture, "b.png");
    p.Diag.Redraw();
    ASSERT_EQ(pictures.Made.size(), 2u);
    auto bounds = [](const TFakePicture &P) { return std::vector<int32_t>{P.Left, P.Top, P.Width, P.Height}; };
    EXPECT_EQ(bounds(*pictures.Made[0]), (std::vector<int32_t>{10, 20, 100, 100}));
    EXPECT_EQ(bounds(*pictures.Made[1]), (std::vector<int32_t>{300, 400, 100, 100}));
    // A later Draw of one block moves only that block's picture to its new size; the other picture
    // stays placed once.
    p.Block->Width = 160; // as a resize leaves it
    p.Block->Height = 90;
    p.Block->Draw();
    EXPECT_EQ(bounds(*pictures.Made[0]), (std::vector<int32_t>{10, 20, 160, 90}));
    EXPECT_EQ(pictures.Made[1]->Placed, 1);

    // A block created as kind 0 and only then switched to bkPicture has no picture control, so
    // Draw makes none.
    TBDiagObject late(&p.Diag, 5, 5, 0);
    late.Kind = bkPicture; // made another kind first, and given no control
    late.Draw();
    EXPECT_EQ(pictures.Made.size(), 2u);
}

// State 2 draws eight 6 x 6 handles inside the block's edges, clockwise from the north-west
// corner. Each connector with a nonzero state then gets a 12-pixel circle centred on it; the top
// connector sits at (150,100).
TEST(Selection, HandlesThenConnectorsWithTheirColours)
{
    Painted p(bkStart); // 100 x 30 at (100,100)
    p.Block->Connectors[1].State = 1;
    p.Block->Connectors[0].State = 6;
    p.Block->State = 2;
    p.Draw();
    std::vector<const TCanvasCall *> fills, circles;
    for (const auto &c : p.Canvas.Calls) {
        if (c.Op == "FillRect")
            fills.push_back(&c);
        if (c.Op == "Ellipse")
            circles.push_back(&c);
    }
    // Eight handles, and only two circles because the connectors left at state 0 draw none.
    ASSERT_EQ(fills.size(), 8u);
    EXPECT_EQ(fills[0]->Str(), "FillRect(100,100,106,106)"); // NW inside the corner
    EXPECT_EQ(fills[2]->Str(), "FillRect(194,100,200,106)"); // NE
    EXPECT_EQ(fills[4]->Str(), "FillRect(194,124,200,130)"); // SE
    EXPECT_EQ(fills[7]->Str(), "FillRect(100,112,106,118)"); // W
    EXPECT_EQ(fills[0]->Brush.Color, ColorHandle);
    ASSERT_EQ(circles.size(), 2u);
    EXPECT_EQ(circles[0]->Str(), "Ellipse(144,94,156,106)");
    EXPECT_EQ(circles[0]->Brush.Color, Darken(ColorDefault, 20)); // state 6: the block's fill
    EXPECT_EQ(circles[1]->Brush.Color, ColorConnectorActive);
    EXPECT_EQ(p.Canvas.Brush.Color, Darken(ColorDefault, 20));
}

// Blocks stand at y 0, 100 and 200, and UpdateGeometry places their connectors. Link 0 runs from
// block 0 into block 1's top connector, while link 1 loops on block 2 and does not touch block 1.
TEST(Draw, RepaintsItsOwnLinksAfterTheBlock)
{
    TRecordingCanvas canvas;
    TBDiag d(&canvas);
    for (int i = 0; i < 3; ++i) {
        d.AddObject(0, 100 * i, bkCalculation, "b");
        d.Objects.back()->UpdateGeometry();
    }
    d.AddLink(0, 1);
    d.Links[0]->ObjectEnd = 1;
    d.Links[0]->ConnectorEnd = 0;
    d.AddLink(2, 2);
    d.Links[1]->ObjectEnd = 2; // from 2 to itself
    d.Links[1]->ConnectorEnd = 3;
    d.Objects[1]->Id = -1;
    d.Objects[1]->Draw(); // without an Id: no links
    const size_t withoutLinks = canvas.Calls.size();
    canvas.ClearCalls();
    d.Objects[1]->Id = 1;
    d.Objects[1]->Draw();
    ASSERT_GT(canvas.Calls.size(), withoutLinks);
    EXPECT_EQ(canvas.Calls.back().Str(), "LineTo(56,94)"); // the arrowhead into block 1's top
    // The nine extra calls are link 0's six-call route plus its three-call arrowhead into
    // (50,100), the middle of block 1's top edge.
    EXPECT_EQ(canvas.Calls.size(), withoutLinks + 9); // a route never placed is not wiped
}
