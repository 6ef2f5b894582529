#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QWidget>

#include <unistd.h>

#include <filesystem>

#include "FakeCoreUI.h"
#include "RedrawScenes.h"
#include "TestDiagram.h"
#include "uBDiag.h"
#include "uKDSCore.h"
#include "uProjectFile.h"
#include "uQtCanvas.h"
#include "uRunEngine.h"

namespace {

const std::filesystem::path DataDir = std::filesystem::path(__FILE__).parent_path() / "data";

QRgb Rgb(TColor Colour) { return ColorToQColor(Colour).rgb(); }

struct Surface {
    TQtCanvas Canvas{400, 300};
    TBDiag Diag{&Canvas};

    TBDiagObject &Add(int32_t X, int32_t Y, int32_t Kind)
    {
        Diag.AddObject(X, Y, Kind, "");
        return *Diag.Objects.back();
    }
    QRgb At(int X, int Y) { return Canvas.Image().pixel(X, Y); }
    // Pixels of one colour outside a rectangle (edges included in it).
    int CountOutside(QRgb Colour, const QRect &Inside)
    {
        const QImage &img = Canvas.Image();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                n += !Inside.contains(x, y) && img.pixel(x, y) == Colour;
        return n;
    }
};

// Where two pictures of a scene first differ ("" when they are the same),
// and how many pixels differ.
std::string Difference(const QImage &A, const QImage &B)
{
    if (A.size() != B.size())
        return "sizes differ";
    int N = 0;
    QPoint First;
    for (int Y = 0; Y < A.height(); ++Y)
        for (int X = 0; X < A.width(); ++X)
            if (A.pixel(X, Y) != B.pixel(X, Y) && N++ == 0)
                First = {X, Y};
    if (N == 0)
        return "";
    return std::to_string(N) + " pixels, the first in frame " + std::to_string(First.y() / RedrawSceneHeight) +
           " at " + std::to_string(First.x()) + "," + std::to_string(First.y() % RedrawSceneHeight);
}

// The full repaint as it was before each link was drawn once: every block
// with the links that touch it, found by scanning them all, then every link.
void RedrawAsBefore(TBDiag &D)
{
    D.ClearCanvas();
    for (int32_t I = 0; I < D.ObjectsInUse(); ++I) {
        TBDiagObject &B = *D.Objects[size_t(I)];
        if (!B.Canvas)
            continue;
        B.DrawWithoutLinks();
        if (D.LinkCount < 1 || B.Id < 0)
            continue;
        for (int32_t J = 0; J < D.LinksInUse(); ++J)
            if (D.Links[size_t(J)]->ObjectStart == B.Id || D.Links[size_t(J)]->ObjectEnd == B.Id)
                D.Links[size_t(J)]->Draw();
    }
    for (int32_t J = 0; J < D.LinksInUse(); ++J)
        D.Links[size_t(J)]->Draw();
}

} // namespace

TEST(QtCanvas, ColoursAndCursorsConvert)
{
    EXPECT_EQ(ColorToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ColorToQColor(0xAAFFFF), QColor(255, 255, 170));
    EXPECT_EQ(CursorToShape(crSizeWE), Qt::SizeHorCursor);
    EXPECT_EQ(CursorToShape(crSizeNWSE), Qt::SizeFDiagCursor);
    EXPECT_EQ(CursorToShape(crHandPoint), Qt::PointingHandCursor);
    EXPECT_EQ(CursorToShape(12345), Qt::ArrowCursor);
    QWidget w;
    TQtCanvas c(10, 10);
    c.SetCursorWidget(&w);
    c.SetCursor(crSizeNS);
    EXPECT_EQ(w.cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(c.Cursor(), crSizeNS);
}

TEST(QtCanvas, RedrawPaintsTheBackground)
{
    const TColor saved = ColorFon;
    ColorFon = 0x00FFFF;
    Surface s;
    s.Add(50, 50, bkCalculation);
    s.Diag.Redraw();
    ColorFon = saved;
    EXPECT_EQ(s.At(5, 5), qRgb(255, 255, 0));
    EXPECT_EQ(s.At(399, 299), qRgb(255, 255, 0));
    EXPECT_EQ(s.At(50, 50), qRgb(0, 0, 0));     // the outline starts at X, Y
    EXPECT_EQ(s.At(149, 99), qRgb(0, 0, 0));    // and ends at X + W - 1, Y + H - 1
    EXPECT_EQ(s.At(150, 100), qRgb(255, 255, 0)); // far edge excluded
}

TEST(QtCanvas, EveryFigureExcludesItsFarEdge)
{
    struct Case {
        const char *Name;
        void (*Paint)(TQtCanvas &);
        QRect Covered;
    };
    const std::vector<Case> cases = {
        {"rectangle", [](TQtCanvas &c) { c.Rectangle(10, 10, 40, 30); }, QRect(10, 10, 30, 20)},
        {"ellipse", [](TQtCanvas &c) { c.Ellipse(10, 10, 40, 30); }, QRect(10, 10, 30, 20)},
        {"rounded rectangle", [](TQtCanvas &c) { c.RoundRect(10, 10, 40, 30, 20, 20); }, QRect(10, 10, 30, 20)},
        {"whole arc", [](TQtCanvas &c) { c.Arc(10, 10, 40, 40, 25, 10, 25, 10); }, QRect(10, 10, 30, 30)},
        {"left half", [](TQtCanvas &c) { c.Arc(10, 10, 40, 40, 25, 10, 25, 40); }, QRect(10, 10, 15, 30)},
        {"right half", [](TQtCanvas &c) { c.Arc(10, 10, 40, 40, 25, 40, 25, 10); }, QRect(25, 10, 15, 30)},
    };
    for (const Case &k : cases) {
        TQtCanvas c(60, 60);
        c.Brush.Color = 0x00FF00;
        k.Paint(c);
        const QImage &img = c.Image();
        QRect covered;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) != Rgb(ColorFon))
                    covered |= QRect(x, y, 1, 1);
        EXPECT_EQ(covered, k.Covered) << k.Name;
    }
    TQtCanvas huge(60, 60); // a size read from a file: drawn without a mask of that size
    huge.Arc(0, 0, 1 << 28, 1 << 28, 1 << 27, 0, 1 << 27, 1 << 28);
    huge.Arc(-500, 100, -100, 500, -300, 100, -300, 500); // off the image
    EXPECT_FALSE(huge.Image().isNull());
}

// Arcs of one geometry are worked out once: wherever one is drawn again it
// takes the pixels a first drawing there would take.
TEST(QtCanvas, ArcsTakeTheSamePixelsWhereverTheyAreDrawn)
{
    struct Arc {
        int32_t X1, Y1, X2, Y2, SX, SY, EX, EY;
    };
    const std::vector<Arc> arcs = {
        {0, 0, 30, 30, 15, 0, 15, 30},   // a stadium's left cap
        {0, 0, 30, 30, 15, 30, 15, 0},   // its right cap: the same box
        {0, 0, 31, 17, 2, 0, 31, 9},     // an odd box and rays off the grid
        {30, 30, 0, 0, 15, 30, 15, 0},   // corners given the other way round
    };
    auto draw = [](TQtCanvas &C, const Arc &A, int DX, int DY) {
        C.Arc(A.X1 + DX, A.Y1 + DY, A.X2 + DX, A.Y2 + DY, A.SX + DX, A.SY + DY, A.EX + DX, A.EY + DY);
    };
    TQtCanvas shared(200, 200);
    for (const Arc &a : arcs) {
        draw(shared, a, 5, 7);
        draw(shared, a, 120, 133); // from what the first drawing worked out
    }
    for (size_t i = 0; i < arcs.size(); ++i) {
        TQtCanvas fresh(200, 200);
        for (size_t j = 0; j < arcs.size(); ++j)
            draw(fresh, arcs[j], 120, 133); // each worked out here
        EXPECT_EQ(fresh.Image().copy(100, 100, 100, 100), shared.Image().copy(100, 100, 100, 100)) << i;
    }
}

// The canvas hands the painter a new pen, brush or font only when its own
// change; whatever came between (text, a fill, a finished picture), every
// figure takes the colours the canvas has when it is drawn.
TEST(QtCanvas, FiguresTakeTheCanvasColoursOfTheirMoment)
{
    TQtCanvas c(120, 80);
    c.Pen.Color = 0x0000FF;
    c.MoveTo(0, 2);
    c.LineTo(119, 2);
    c.Font.Color = 0x00FF00;
    c.Brush.Style = bsClear;
    c.TextOut(0, 20, "WWW");
    c.MoveTo(0, 5);
    c.LineTo(119, 5); // the line pen again after the text's
    EXPECT_EQ(c.Image().pixel(60, 2), qRgb(255, 0, 0));
    EXPECT_EQ(c.Image().pixel(60, 5), qRgb(255, 0, 0));
    bool green = false;
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            green |= c.Image().pixel(x, y) == qRgb(0, 255, 0);
    EXPECT_TRUE(green);
    c.MoveTo(0, 8);
    c.LineTo(119, 8); // the picture was finished in between
    EXPECT_EQ(c.Image().pixel(60, 8), qRgb(255, 0, 0));

    c.Brush.Style = bsSolid;
    c.Brush.Color = 0xFF0000;
    c.Ellipse(60, 40, 80, 60);
    c.Brush.Style = bsClear;
    c.Ellipse(90, 40, 110, 60); // no brush: the inside stays
    c.Brush.Style = bsSolid;
    c.Pen.Color = c.Brush.Color = 0x00FFFF;
    c.Rectangle(0, 60, 20, 80); // a wipe: pen and brush alike
    c.Pen.Color = clBlack;
    c.Rectangle(30, 60, 50, 80);
    c.FloodFill(45, 70, 0x00FFFF, fsSurface, {30, 60, 49, 79});
    c.Rectangle(32, 62, 40, 70); // after a flood fill
    const QImage &img = c.Image();
    EXPECT_EQ(img.pixel(70, 50), qRgb(0, 0, 255));
    EXPECT_EQ(img.pixel(100, 50), Rgb(ColorFon));
    EXPECT_EQ(img.pixel(0, 60), qRgb(255, 255, 0));
    EXPECT_EQ(img.pixel(10, 70), qRgb(255, 255, 0));
    EXPECT_EQ(img.pixel(30, 60), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(32, 62), qRgb(0, 0, 0));
    EXPECT_EQ(img.pixel(35, 65), qRgb(255, 255, 0));
}

// Text is drawn from glyphs shaped once; each must land on the pixels that
// QPainter::drawText gives the same text at the same baseline, in any font,
// size, script, and with the characters only drawText handles.
TEST(QtCanvas, TextAsQPainterDrawsIt)
{
    const std::vector<std::string> texts = {"x := 1", "Вычисления", "AVAWAY Te To", "fi ffl", "ёЁйЙ", "10 c",
                                            "e\u0301\u0308", "\u05e9\u05dc\u05d5\u05dd abc", "\u263a \u4e2d\u6587",
                                            "a\tb", "a\nb", "x\u2028y", "", " ", "+", "-"};
    struct Font {
        std::string Name;
        int32_t Size;
    };
    const std::vector<Font> fonts = {{"default", 0}, {"DejaVu Serif", 12}, {"DejaVu Sans Mono", 7},
                                     {"Nimbus Roman", -19}, {"URW Gothic", 23}};
    for (const Font &f : fonts)
        for (const std::string &t : texts) {
            TQtCanvas c(260, 60);
            c.Font.Name = f.Name;
            c.Font.Size = f.Size;
            c.Brush.Style = bsClear;
            for (int i = 0; i < 2; ++i) // shaped, then from what was shaped
                c.TextOut(7 + 120 * i, 11, t);
            QImage plain(260, 60, QImage::Format_RGB32);
            plain.fill(Rgb(ColorFon));
            QPainter p(&plain);
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setRenderHint(QPainter::TextAntialiasing, false);
            QFont font = QApplication::font();
            if (f.Name != "default")
                font.setFamily(QString::fromStdString(f.Name));
            if (f.Size > 0)
                font.setPointSize(f.Size);
            else if (f.Size < 0)
                font.setPixelSize(-f.Size);
            p.setFont(font);
            p.setPen(QApplication::palette().color(QPalette::WindowText));
            const int ascent = QFontMetrics(font, &plain).ascent();
            for (int i = 0; i < 2; ++i)
                p.drawText(7 + 120 * i, 11 + ascent, QString::fromStdString(t));
            p.end();
            EXPECT_EQ(c.Image(), plain) << f.Name << " " << f.Size << " \"" << t << "\"";
        }
}

TEST(QtCanvas, TextSizesFollowTheFont)
{
    TQtCanvas c(40, 40);
    const int32_t w = c.TextWidth("Вычисления"), h = c.TextHeight("Вычисления");
    c.Font.Size = 30;
    EXPECT_GT(c.TextWidth("Вычисления"), w);
    EXPECT_GT(c.TextHeight("Вычисления"), h);
    c.Font.Name = "DejaVu Serif";
    c.Font.Size = 0;
    c.TextWidth("Вычисления");
    c.Font.Name = "default";
    EXPECT_EQ(c.TextWidth("Вычисления"), w);
    EXPECT_EQ(c.TextHeight("Вычисления"), h);
    EXPECT_EQ(c.TextWidth("Вычисления"),
              QFontMetrics(QApplication::font(), &c.Image()).horizontalAdvance(QString("Вычисления")));
}

TEST(QtCanvas, FloodFillsStayInsideTheirShapes)
{
    struct Case {
        int32_t Kind;
        QPoint Inside, Outside;
    };
    const std::vector<Case> cases = {
        {bkStart, {100, 65}, {51, 51}},      // stadium: outside the left cap's corner
        {bkCondition, {100, 90}, {55, 55}},  // diamond: the box's corner stays clear
        {bkInput, {100, 80}, {51, 60}},      // parallelogram: left of the slanted left edge
        {bkOutput, {100, 80}, {148, 100}},   // and right of the slanted right edge
    };
    for (const Case &c : cases) {
        Surface s;
        TBDiagObject &b = s.Add(50, 50, c.Kind);
        s.Diag.Redraw();
        const QRgb fill = Rgb(ColorDefault);
        EXPECT_EQ(s.At(c.Inside.x(), c.Inside.y()), fill) << c.Kind;
        EXPECT_EQ(s.At(c.Outside.x(), c.Outside.y()), Rgb(ColorFon)) << c.Kind;
        EXPECT_EQ(s.CountOutside(fill, QRect(b.X, b.Y, b.Width, b.Height)), 0) << c.Kind;
    }
}

TEST(QtCanvas, SelectedAndExecutingFills)
{
    Surface s;
    TBDiagObject &b = s.Add(50, 50, bkCalculation);
    b.SetState(2, 0, 0, 0);
    EXPECT_EQ(s.At(80, 60), qRgb(0xCC, 0xCC, 0x88)); // $88CCCC
    b.SetState(6, 0, 0, 0);
    EXPECT_EQ(s.At(80, 60), Rgb(ColorMarked));
    b.SetState(0, 0, 0, 0);
    EXPECT_EQ(s.At(80, 60), Rgb(ColorDefault));
}

TEST(QtCanvas, FloodFillGuards)
{
    TQtCanvas c(50, 50);
    c.Brush.Color = 0x0000FF;
    const TRect all{0, 0, 49, 49};
    c.FloodFill(-1, 5, ColorFon, fsSurface, all); // seed outside the image
    c.FloodFill(60, 5, ColorFon, fsSurface, all);
    c.FloodFill(5, 5, 0x00FF00, fsSurface, all); // seed not of the target colour
    EXPECT_EQ(c.Image().pixel(5, 5), Rgb(ColorFon));
    c.Brush.Color = ColorFon;
    c.FloodFill(5, 5, ColorFon, fsSurface, all); // nothing to change
    EXPECT_EQ(c.Image().pixel(5, 5), Rgb(ColorFon));
    c.Brush.Color = 0x0000FF;
    c.FloodFill(5, 5, ColorFon, fsSurface, {0, 0, 9, 9}); // an open area: only up to the limit
    EXPECT_EQ(c.Image().pixel(9, 9), qRgb(255, 0, 0));
    EXPECT_EQ(c.Image().pixel(10, 9), Rgb(ColorFon));
    EXPECT_EQ(c.Image().pixel(0, 0), qRgb(255, 0, 0));
}

TEST(QtCanvas, TextCellOpaqueUnlessBrushClear)
{
    TQtCanvas c(200, 60);
    c.Brush.Color = 0x00FF00;
    c.TextOut(10, 10, "Ab");
    const int w = c.TextWidth("Ab"), h = c.TextHeight("Ab");
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    const QImage &img = c.Image();
    int cell = 0, ink = 0;
    for (int y = 10; y < 10 + h; ++y)
        for (int x = 10; x < 10 + w; ++x) {
            cell += img.pixel(x, y) == qRgb(0, 255, 0);
            ink += img.pixel(x, y) != qRgb(0, 255, 0);
        }
    EXPECT_GT(cell, ink);
    EXPECT_GT(ink, 0);
    EXPECT_EQ(img.pixel(10 + w, 10), Rgb(ColorFon));

    TQtCanvas clear(200, 60);
    clear.Brush.Style = bsClear;
    clear.TextOut(10, 10, "Ab");
    int background = 0;
    const QImage &img2 = clear.Image();
    for (int y = 10; y < 10 + h; ++y)
        for (int x = 10; x < 10 + w; ++x)
            background += img2.pixel(x, y) == Rgb(ColorFon);
    EXPECT_GT(background, w * h / 2);
}

TEST(QtCanvas, DefaultFontIsTheApplicationFont)
{
    TQtCanvas c(40, 40);
    const QImage &img = c.Image();
    EXPECT_EQ(c.TextHeight("x"), QFontMetrics(QApplication::font(), &img).height());
    c.Font.Size = 30;
    EXPECT_GT(c.TextHeight("x"), QFontMetrics(QApplication::font(), &img).height());
    c.Font.Size = 0;
    c.Font.Color = clDefault;
    c.Brush.Style = bsClear;
    c.TextOut(0, 0, "W");
    bool textColour = false;
    const QRgb expected = QApplication::palette().color(QPalette::WindowText).rgb();
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            textColour |= c.Image().pixel(x, y) == expected;
    EXPECT_TRUE(textColour);
}

TEST(QtCanvas, EveryKindDrawsOnARealImage)
{
    Surface s;
    int x = 10;
    for (const TBlockKind &k : BlockKinds) {
        s.Add(x % 380, 10 + (x / 380) * 120, k.Kind).Text = k.Caption;
        x += 150;
    }
    s.Diag.Redraw();
    s.Diag.Objects[3]->SetState(2, 3, 0, 0);
    EXPECT_FALSE(s.Canvas.Image().isNull());
}

// Pictures made before a full repaint drew each link only once: the repaint
// must still give them pixel for pixel. Text depends on the installed fonts,
// so they count only under the font they were made with.
TEST(QtCanvasRedraw, SameAsTheReferencePictures)
{
    for (const TRedrawScene &Scene : RedrawScenes()) {
        const std::filesystem::path File = DataDir / ("redraw_" + Scene.Name + ".png");
        const QImage Reference = QImage(QString::fromStdString(File.string())).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(Reference.isNull()) << File;
        if (Reference.text("font").toStdString() != SceneFontDescription())
            GTEST_SKIP() << "made under the font " << Reference.text("font").toStdString() << ", not "
                         << SceneFontDescription();
        const QImage Now = RenderScene(Scene, [](TBDiag &D) { D.Redraw(); });
        const std::string Diff = Difference(Now, Reference);
        if (!Diff.empty())
            Now.save(QString::fromStdString((std::filesystem::temp_directory_path() / File.filename()).string()));
        EXPECT_EQ(Diff, "") << Scene.Name << " (the new picture is in the temporary folder)";
    }
}

// The same scenes against the old order of drawing kept here: the same
// pictures, and the same routes and handles left in the model.
TEST(QtCanvasRedraw, SameAsEveryBlockWithItsLinksThenEveryLink)
{
    for (const TRedrawScene &Scene : RedrawScenes()) {
        std::string RoutesBefore, RoutesNow;
        const QImage Before = RenderScene(Scene, RedrawAsBefore, &RoutesBefore);
        const QImage Now = RenderScene(Scene, [](TBDiag &D) { D.Redraw(); }, &RoutesNow);
        EXPECT_EQ(Difference(Now, Before), "") << Scene.Name;
        EXPECT_EQ(RoutesNow, RoutesBefore) << Scene.Name;
    }
}

// A block read from a file knows its index: when a run marks it, its repaint
// wipes the ends of the links that touch it and draws them again.
TEST(QtCanvasRun, LoadedDiagramKeepsTheLinkEndsAtTheMarkedBlock)
{
    TFakeCoreUI UI;
    TQtCanvas Canvas(300, 400);
    UI.Canvas = &Canvas;
    char Folder[] = "/tmp/qtcanvasrunXXXXXX";
    ASSERT_TRUE(mkdtemp(Folder));
    const std::string File = std::string(Folder) + "/run.json";
    InitProject();
    BlockDelay = 100; // one step per tick
    TBDiag &Made = *CurDiagram;
    Made.AddObject(50, 20, bkStart, "Начало");
    Made.AddObject(50, 130, bkCalculation, "Вычисления");
    Made.AddObject(50, 260, bkEnd, "Конец");
    for (int32_t I = 0; I < 2; ++I) {
        Made.Objects[size_t(I)]->UpdateGeometry();
        AddTestLink(Made, I, 1, I + 1);
    }
    Made.Objects[2]->UpdateGeometry();
    Made.Redraw();
    ASSERT_TRUE(SaveProject(File));
    FreeProject();

    InitProject();
    ASSERT_TRUE(LoadProject(File));
    RunProgram();
    for (int I = 0; I < 20 && CurDiagram->Objects[1]->State != 6; ++I)
        ProjectTick();
    const TBDiagObject &Marked = *CurDiagram->Objects[1];
    ASSERT_EQ(Marked.State, 6);
    const int X = Marked.X + Marked.Width / 2, Top = Marked.Y, Bottom = Marked.Y + Marked.Height;
    const QImage &Image = Canvas.Image();
    EXPECT_EQ(Image.pixel(X, Top - 3), qRgb(0, 0, 0)) << "the stub into the block";
    EXPECT_EQ(Image.pixel(X - 3, Top - 3), qRgb(0, 0, 0)) << "the arrowhead";
    EXPECT_EQ(Image.pixel(X, Bottom + 3), qRgb(0, 0, 0)) << "the stub leaving the block";
    EXPECT_EQ(Image.pixel(X, Top + 10), Rgb(ColorMarked));
    StopProgram();
    FreeProject();
    std::filesystem::remove_all(Folder);
}
