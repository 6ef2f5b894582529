#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "uElectricLine.h"

namespace {

struct Pt {
    int32_t X, Y;
    bool operator==(const Pt &) const = default;
};

std::vector<Pt> Points(const TElectricLine &L)
{
    return {{L.X1, L.Y1}, {L.X3, L.Y3}, {L.X4, L.Y4}, {L.X5, L.Y5}, {L.X6, L.Y6}, {L.X2, L.Y2}};
}

TElectricLine Routed(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t O1, int32_t O2)
{
    TElectricLine l;
    l.Init(nullptr, X1, Y1, X2, Y2, 10, O1, O2, true);
    return l;
}

} // namespace

struct RouteCase {
    const char *Name;
    int32_t X1, Y1, X2, Y2, O1, O2;
    std::vector<Pt> Expected; // start, start stub, middle 1, middle 2, end stub, end
};

class RouteTable : public ::testing::TestWithParam<RouteCase> {};

TEST_P(RouteTable, PlacesStubsAndMiddlePoints)
{
    const RouteCase &c = GetParam();
    EXPECT_EQ(Points(Routed(c.X1, c.Y1, c.X2, c.Y2, c.O1, c.O2)), c.Expected) << c.Name;
}

INSTANTIATE_TEST_SUITE_P(
    WorkedRoutes, RouteTable,
    ::testing::Values(
        // Bottom connector to the top of a block lower right: horizontal split at ym.
        RouteCase{"down_to_top", 100, 100, 200, 300, orDown, orUp,
                  {{100, 100}, {100, 110}, {100, 200}, {200, 200}, {200, 290}, {200, 300}}},
        // Right connector to the left of a block to the right and higher: vertical split at xm.
        RouteCase{"right_to_left_up", 100, 300, 301, 100, orRight, orLeft,
                  {{100, 300}, {110, 300}, {200, 300}, {200, 100}, {291, 100}, {301, 100}}},
        // Both ends in S, going right: corner at the end stub's column.
        RouteCase{"corner_end_column", 0, 0, 100, 100, orRight, orUp,
                  {{0, 0}, {10, 0}, {100, 0}, {100, 0}, {100, 90}, {100, 100}}},
        // Both ends in S, not right: corner at the start stub's column.
        RouteCase{"corner_start_column", 100, 100, 0, 0, orRight, orUp,
                  {{100, 100}, {110, 100}, {110, -10}, {110, -10}, {0, -10}, {0, 0}}},
        // Neither in S, right: corner at the start stub's column.
        RouteCase{"neither_right", 0, 0, 100, 100, orDown, orLeft,
                  {{0, 0}, {0, 10}, {0, 100}, {0, 100}, {90, 100}, {100, 100}}},
        // Equal X counts as not right and equal Y as not down: S = {13, 12},
        // a no, b yes, not right: a vertical split.
        RouteCase{"equal_ends", 50, 50, 50, 50, orDown, orUp,
                  {{50, 50}, {50, 60}, {50, 60}, {50, 40}, {50, 40}, {50, 50}}},
        // Division truncates towards zero on negative sums.
        RouteCase{"negative_split", -101, 0, 0, 100, orDown, orUp,
                  {{-101, 0}, {-101, 10}, {-101, 50}, {0, 50}, {0, 90}, {0, 100}}},
        // Unknown orientations keep the stub points where they were (0 here).
        RouteCase{"unknown_orientation", 10, 10, 30, 30, 99, orNone,
                  {{10, 10}, {0, 0}, {0, 30}, {0, 30}, {30, 30}, {30, 30}}}),
    [](const auto &info) { return std::string(info.param.Name); });

TEST(Route, SplitsOnOverflowingFileValuesWithoutWrapping)
{
    TElectricLine l = Routed(INT32_MAX, 0, INT32_MAX - 1, 100, orRight, orLeft);
    EXPECT_EQ(l.X3, INT32_MAX); // the stub stops at the largest coordinate
    TElectricLine v = Routed(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MIN, orDown, orUp);
    EXPECT_EQ(v.Y3, INT32_MAX);
    EXPECT_EQ(v.X4, INT32_MAX); // the middle of two large values
    EXPECT_EQ(v.Y6, INT32_MIN);
}

TEST(MoveSegment, RefusesCornerRoutesAndUnchangedPoints)
{
    TElectricLine corner = Routed(0, 0, 100, 100, orRight, orUp);
    const auto before = Points(corner);
    EXPECT_FALSE(corner.MoveSegment(4, 50, 50));
    EXPECT_FALSE(corner.MoveSegment(5, 50, 50));
    EXPECT_EQ(Points(corner), before);

    TElectricLine split = Routed(100, 300, 301, 100, orRight, orLeft);
    EXPECT_FALSE(split.MoveSegment(4, split.X4, split.Y4));
    EXPECT_FALSE(split.MoveSegment(7, 1, 1));
}

TEST(MoveSegment, VerticalSegmentLeavingHorizontallyMovesOnlySideways)
{
    TElectricLine l = Routed(100, 300, 301, 100, orRight, orLeft); // middle x = 200
    EXPECT_TRUE(l.MoveSegment(4, 250, 999));
    EXPECT_EQ(Points(l), (std::vector<Pt>{{100, 300}, {110, 300}, {250, 300}, {250, 100}, {291, 100}, {301, 100}}));
    EXPECT_TRUE(l.MoveSegment(5, 150, 999));
    EXPECT_EQ(Points(l), (std::vector<Pt>{{100, 300}, {110, 300}, {150, 300}, {150, 100}, {291, 100}, {301, 100}}));
}

TEST(MoveSegment, VerticalSegmentLeavingVerticallyDragsTheStub)
{
    // Up from the start, down into the target lower right: a vertical split.
    TElectricLine l = Routed(0, 0, 200, 100, orUp, orDown);
    ASSERT_EQ(l.X4, l.X5);
    EXPECT_TRUE(l.MoveSegment(4, 60, 70));
    EXPECT_EQ(l.X4, 60);
    EXPECT_EQ(l.Y4, 70);
    EXPECT_EQ(l.X5, 60);
    EXPECT_EQ(l.Y3, 70); // the start stub follows the pointer
    EXPECT_EQ(l.X1, 0);
    EXPECT_EQ(l.Y1, 0);
}

TEST(MoveSegment, HorizontalSegmentSlidesUpAndDown)
{
    // The end enters vertically: only the height of the segment changes.
    TElectricLine l = Routed(100, 100, 200, 300, orDown, orUp); // middle y = 200
    EXPECT_TRUE(l.MoveSegment(5, 180, 250));
    EXPECT_EQ(Points(l), (std::vector<Pt>{{100, 100}, {100, 110}, {100, 250}, {200, 250}, {200, 290}, {200, 300}}));
    // The end enters horizontally: its stub point follows the pointer sideways.
    TElectricLine h = Routed(100, 0, 0, 100, orDown, orLeft); // middle y = 50
    EXPECT_TRUE(h.MoveSegment(5, 30, 60));
    EXPECT_EQ(Points(h), (std::vector<Pt>{{100, 0}, {100, 10}, {100, 60}, {30, 60}, {30, 100}, {0, 100}}));
}

TEST(ElectricLineHitTest, OnlyTheMiddleSegmentWithStrictMargin)
{
    TElectricLine l = Routed(100, 100, 200, 300, orDown, orUp); // middle (100,200)-(200,200)
    EXPECT_TRUE(l.HitTest(150, 200));
    EXPECT_TRUE(l.HitTest(91, 209));
    EXPECT_FALSE(l.HitTest(90, 200));  // exactly LineHitMargin away
    EXPECT_FALSE(l.HitTest(150, 210));
    EXPECT_FALSE(l.HitTest(100, 105)); // on the start stub
}

TEST(ElectricLineDraw, RouteThenArrowByEndOrientation)
{
    struct Case {
        int32_t O2;
        std::vector<std::string> Arrow;
    };
    const std::vector<Case> cases = {
        {orUp, {"MoveTo(194,294)", "LineTo(200,300)", "LineTo(206,294)"}},
        {orDown, {"MoveTo(194,306)", "LineTo(200,300)", "LineTo(206,306)"}},
        {orRight, {"MoveTo(206,294)", "LineTo(200,300)", "LineTo(206,306)"}},
        {orLeft, {"MoveTo(194,294)", "LineTo(200,300)", "LineTo(194,306)"}},
        {orNone, {}},
    };
    for (const Case &c : cases) {
        TRecordingCanvas canvas;
        TElectricLine l;
        l.Init(&canvas, 100, 100, 200, 300, 10, orDown, c.O2, true);
        l.Draw(0x123456);
        auto ops = canvas.Ops();
        ASSERT_EQ(ops.size(), 6 + c.Arrow.size()) << c.O2;
        EXPECT_EQ(ops[0], "MoveTo(100,100)");
        EXPECT_EQ(ops[5], "LineTo(200,300)");
        EXPECT_EQ(std::vector<std::string>(ops.begin() + 6, ops.end()), c.Arrow) << c.O2;
        EXPECT_EQ(canvas.Pen.Color, 0x123456); // the pen stays set
        for (const auto &call : canvas.Calls)
            EXPECT_EQ(call.Pen.Color, 0x123456);
    }
    TElectricLine none;
    none.Init(nullptr, 0, 0, 10, 10, 10, orDown, orUp, true);
    none.Draw(0); // no canvas: nothing to crash on
}

TEST(MulDivRound, RoundsHalfAwayAndGuardsZero)
{
    EXPECT_EQ(MulDivRound(7, 50, 100), 4);
    EXPECT_EQ(MulDivRound(-7, 50, 100), -4);
    EXPECT_EQ(MulDivRound(1, 2, 0), -1);
    EXPECT_EQ(MulDivRound(255, 20, 100), 51);
    EXPECT_EQ(MulDivRound(INT32_MAX, INT32_MAX, INT32_MAX), INT32_MAX); // product kept exact enough
    EXPECT_EQ(MulDivRound(INT32_MAX, INT32_MAX, 1), INT32_MAX);         // saturates
}

TEST(Colours, DarkenAndLightenPerChannel)
{
    EXPECT_EQ(Darken(0xAAFFFF, 20), 0x88CCCC);
    EXPECT_EQ(Darken(0xAAFFFF, 0), 0xAAFFFF);
    EXPECT_EQ(Darken(0x0000FF, 40), 0x000099);
    EXPECT_EQ(Lighten(0x000000, 50), 0x808080);
    EXPECT_EQ(Darken(clDefault, 20), 0); // toolkit default carries no RGB
    EXPECT_EQ(Darken(static_cast<TColor>(0x8000000F), 0), 0xC0C0C0); // system colour without a toolkit
}

TEST(Rounding, RoundHalfAway)
{
    EXPECT_EQ(RoundHalfAway(2.5), 3);
    EXPECT_EQ(RoundHalfAway(-2.5), -3);
    EXPECT_EQ(RoundHalfAway(2.49), 2);
    EXPECT_EQ(RoundHalfAway(1e300), INT64_MAX);
}

TEST(LineHelpers, LabelledAndArrowLines)
{
    TRecordingCanvas canvas;
    DrawLabelledLine(&canvas, 0, 0, 5, 0, "a", "b", "c", 7);
    EXPECT_EQ(canvas.Ops(), (std::vector<std::string>{"MoveTo(0,0)", "LineTo(5,0)", "TextOut(5,5,\"a\")",
                                                      "MoveTo(2,0)", "LineTo(7,5)", "TextOut(7,5,\"b\")",
                                                      "TextOut(10,5,\"c\")"}));
    canvas.ClearCalls();
    DrawLabelledLine(&canvas, 3, 3, 3, 3, "a", "b", "c", 7);
    EXPECT_TRUE(canvas.Ops().empty());
    EXPECT_EQ(canvas.Pen.Color, 7);

    canvas.ClearCalls();
    DrawArrowLine(&canvas, 0, 0, 100, 0, 10, "", "", "", 0);
    // Tip 10 short of the end; wings 10 long at 30 degrees backwards.
    EXPECT_EQ(canvas.Ops(), (std::vector<std::string>{"MoveTo(0,0)", "LineTo(90,0)", "MoveTo(90,0)", "LineTo(81,-5)",
                                                      "MoveTo(90,0)", "LineTo(81,5)"}));
}
